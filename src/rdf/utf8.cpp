/*
 * Validates, decodes and encodes UTF-8 text. find_invalid_utf8 steps over ASCII bytes one at a
 * time and over other bytes by the length decode_utf8 reports, so it returns the offset of the
 * first lead byte that fails. append_utf8 is the reverse of decode_utf8.
 */
#include "rdf/utf8.hpp"

namespace rdf {

std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    auto decoded = decode_utf8(text, i);
    if (!decoded) return i;
    i += decoded->length;
  }
  return std::nullopt;
}

std::optional<DecodedCodePoint> decode_utf8(std::string_view text, std::size_t offset) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[offset + k]); };
  unsigned char c = byte(0);
  if (c < 0x80) return DecodedCodePoint{c, 1};
  // The lead byte sets the length: F0 and up give four bytes, E0 and up three, C2 and up two.
  // Bytes 80 to C1 give zero and fail, since they are continuation bytes or can only start
  // overlong forms.
  std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (len == 0 || c > 0xF4 || offset + len > text.size()) return std::nullopt;
  // 0x7F >> len keeps the payload bits of the lead byte. For len 2 the mask is 0x1F, so the bytes
  // C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // Indexed by length, this rejects overlong forms. For example, E0 80 80 decodes to 0, which is
  // below 0x800.
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return DecodedCodePoint{cp, len};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace rdf
