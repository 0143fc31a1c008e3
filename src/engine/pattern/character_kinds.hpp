#pragma once

#include <optional>
#include <string_view>

namespace engine::regex {

constexpr bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
constexpr bool is_octal_digit(char32_t c) {
  return c >= U'0' && c <= U'7';
}
constexpr bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// The control character of the escapes "\a", "\f", "\n", "\r", "\t" and "\v", which patterns
// and replacements share.
constexpr std::optional<char32_t> control_escape(char32_t letter) {
  constexpr std::u32string_view kLetters = U"afnrtv";
  constexpr std::u32string_view kControls = U"\a\f\n\r\t\v";
  const std::size_t at = kLetters.find(letter);
  if (at == std::u32string_view::npos) return std::nullopt;
  return kControls[at];
}

}  // namespace engine::regex
