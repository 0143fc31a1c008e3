#pragma once

#include <cstddef>
#include <string_view>

#include "rdf/term_lexer.hpp"

// The character classes of SPARQL names beyond those it shares with Turtle (rdf/term_lexer.hpp),
// and the UTF-8 stepping the lexer needs to test them.
namespace query::chars {

using rdf::is_pn_chars;
using rdf::is_pn_chars_base;
using rdf::is_pn_chars_u;

// The code point starting at `pos` and its length in bytes, in text already checked to be
// valid UTF-8; U+0000 with length 1 past the end.
struct CodePoint {
  char32_t value;
  std::size_t length;
};
CodePoint decode_at(std::string_view text, std::size_t pos);

inline bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
inline bool is_hex(char32_t c) {
  return is_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
// The characters after the first of a variable name.
bool is_varname_char(char32_t c);

}  // namespace query::chars
