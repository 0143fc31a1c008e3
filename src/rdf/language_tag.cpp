#include "rdf/language_tag.hpp"

namespace rdf {

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9');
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

}  // namespace rdf
