/*
 * Checks the shape of language tags and matches tags against language ranges, byte by byte. Only
 * ASCII letters and digits count, and case is folded for ASCII letters alone.
 */
#include "rdf/language_tag.hpp"

namespace rdf {

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9');
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

bool is_language_tag(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_alpha(text[i])) ++i;
  if (i == 0) return false;
  while (i < text.size()) {
    if (text[i++] != '-') return false;
    std::size_t part = i;
    while (i < text.size() && is_alnum(text[i])) ++i;
    if (i == part) return false;
  }
  return true;
}

bool language_range_matches(std::string_view tag, std::string_view range) {
  if (range == "*") return !tag.empty();
  // The tag must equal the range or continue it after a '-': the range "en" matches "en-US" but
  // not "eng", which fails at this check before any byte is compared.
  if (tag.size() < range.size() || (tag.size() > range.size() && tag[range.size()] != '-')) {
    return false;
  }
  for (std::size_t i = 0; i < range.size(); ++i) {
    if (ascii_lower(tag[i]) != ascii_lower(range[i])) return false;
  }
  return true;
}

}  // namespace rdf
