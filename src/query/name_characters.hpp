#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The character classes of SPARQL names (prefixes, local names, variables, blank-node labels)
// and the UTF-8 stepping the lexer needs to test them.
namespace query::chars {

// The code point starting at `pos` and its length in bytes; the text is valid UTF-8.
struct CodePoint {
  char32_t value;
  std::size_t length;
};
CodePoint decode_at(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, char32_t code_point);

bool is_pn_chars_base(char32_t c);
inline bool is_pn_chars_u(char32_t c) {
  return c == U'_' || is_pn_chars_base(c);
}
inline bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool is_pn_chars(char32_t c);
// The characters after the first of a variable name.
bool is_varname_char(char32_t c);
inline bool is_hex(char32_t c) {
  return is_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

}  // namespace query::chars
