#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rdf {

// The byte offset of the first byte that does not start a well-formed UTF-8 sequence, if any.
std::optional<std::size_t> find_invalid_utf8(std::string_view text);

struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;  // bytes
};

// Decodes the well-formed UTF-8 sequence at offset (no overlong forms, surrogates or values
// past U+10FFFF); nothing when the bytes there are not one.
std::optional<DecodedCodePoint> decode_utf8(std::string_view text, std::size_t offset);

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace rdf
