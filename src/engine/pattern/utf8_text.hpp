#pragma once

#include <string>
#include <string_view>

namespace engine::regex {

// The characters of a UTF-8 text; an ill-formed sequence reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace engine::regex
