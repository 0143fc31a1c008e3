/*
 * Decodes the code point at a byte offset, giving U+0000 of length 1 past the end or where
 * decoding fails, and tests variable-name continuation characters.
 */
#include "query/name_characters.hpp"

#include "rdf/utf8.hpp"

namespace query::chars {

CodePoint decode_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {U'\0', 1};
  const auto decoded = rdf::decode_utf8(text, pos);
  if (!decoded) return {U'\0', 1};
  return {decoded->code_point, decoded->length};
}

bool is_varname_char(char32_t c) {
  return is_pn_chars_u(c) || is_digit(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace query::chars
