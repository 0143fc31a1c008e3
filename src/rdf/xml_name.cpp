/*
 * Checks whether UTF-8 text is an XML NCName or is all XML white space, and splits the names expat
 * reports with triplets into namespace, local name and prefix. is_xml_ncname decodes one code
 * point at a time with next_code_point. It tests the first against the name-start ranges and every
 * later one against the wider name ranges.
 */
#include "rdf/xml_name.hpp"

#include <cstdint>
#include <optional>

namespace rdf {

namespace {

// These are the XML 1.0 NameStartChar ranges without ':', so no name that passes can hold a colon.
bool in_name_start_ranges(char32_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool in_name_ranges(char32_t c) {
  return in_name_start_ranges(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Decodes one code point of text that expat has already checked to be well-formed UTF-8.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text yields 0, which no name range holds, so the name is
  // refused and the caller's loop ends.
  if (i + length > text.size()) {
    i = text.size();
    return 0;
  }
  // The lead byte keeps its low 7 - length bits. For "é" (C3 A9) the length is 2, giving 0xC3 &
  // 0x1F = 0x03, and the loop appends 0x29 to make 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return c;
}

}  // namespace

bool is_xml_ncname(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  if (!in_name_start_ranges(next_code_point(text, i))) return false;
  while (i < text.size()) {
    if (!in_name_ranges(next_code_point(text, i))) return false;
  }
  return true;
}

// Empty text counts as white space.
bool is_xml_whitespace(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace rdf

namespace rdf {

XmlName split_xml_name(std::string_view reported) {
  const auto first = reported.find(kXmlNameSeparator);
  // "local" has no separator, "ns\x01local" has one and no prefix, and "ns\x01local\x01p" has two.
  if (first == std::string_view::npos) return {{}, reported, {}};
  XmlName name{reported.substr(0, first), reported.substr(first + 1), {}};
  if (const auto second = name.local.find(kXmlNameSeparator); second != std::string_view::npos) {
    name.prefix = name.local.substr(second + 1);
    name.local = name.local.substr(0, second);
  }
  return name;
}

}  // namespace rdf
