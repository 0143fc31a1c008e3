// Splits the input at NUL bytes into a pattern, flags, a subject text and a replacement, and
// runs them through both pattern dialects: compile, search, replace.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/pattern/pattern.hpp"

namespace {

// The next NUL-terminated field; the last field runs to the end.
std::string_view take_field(std::string_view& rest) {
  std::size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

void exercise(const engine::Result<engine::Pattern>& pattern, std::string_view text,
              std::string_view replacement) {
  if (!pattern) return;
  engine::MatchAllowance matching;
  (void)pattern->is_match(text, matching);
  (void)pattern->replace(text, replacement, 0, matching);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view pattern = take_field(rest);
  std::string_view flags = take_field(rest);
  std::string_view text = take_field(rest);
  std::string_view replacement = take_field(rest);
  exercise(engine::Pattern::compile(pattern, flags), text, replacement);
  exercise(engine::Pattern::compile_sparql(pattern, flags), text, replacement);
  return 0;
}
