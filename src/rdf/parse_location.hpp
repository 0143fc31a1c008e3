#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rdf/reader.hpp"

namespace rdf {

// A reader error located at the span [begin, end) of the text, in the forms
// "Parser error at line {} column {}: {}", "Parser error at line {} between columns {} and {}: {}"
// and "Parser error between line {} column {} and line {} column {}: {}". Lines and columns count
// from 1; columns count code points. A span of at most one code point gives the first form.
ParseError located_error(std::string_view text, std::size_t begin, std::size_t end,
                         std::string_view message);

}  // namespace rdf
