#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace rdf {

namespace detail {

inline void append_part(std::string& out, std::string_view text) {
  out += text;
}
inline void append_part(std::string& out, char c) {
  out += c;
}
template <std::integral N>
requires(!std::same_as<N, char> && !std::same_as<N, bool>) void append_part(std::string& out,
                                                                            N number) {
  out += std::to_string(number);
}

}  // namespace detail

// Joins texts and integers into one string; the message builder of the readers.
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (detail::append_part(out, parts), ...);
  return out;
}

}  // namespace rdf
