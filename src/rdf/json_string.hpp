#pragma once

#include <string>
#include <string_view>

namespace rdf {

// Appends `text` as a JSON string with the minimal escapes: the quote, the backslash, the short
// forms for control characters that have one and \u00XX (lower-case hex) for the rest.
void append_json_string(std::string& out, std::string_view text);

}  // namespace rdf
