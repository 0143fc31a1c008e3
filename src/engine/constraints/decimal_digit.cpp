#include "engine/constraints/decimal_digit.hpp"

#include <algorithm>

#include "engine/pattern/unicode_data.hpp"

namespace engine::constraints {

std::optional<int> decimal_digit(char32_t character) {
  if (character >= U'0' && character <= U'9') return static_cast<int>(character - U'0');
  // The Nd class of the regular-expression layer, built once per process on first use.
  const auto& ranges = regex::decimal_digits().ranges();
  auto range =
      std::lower_bound(ranges.begin(), ranges.end(), character,
                       [](const regex::CodePointSet::Range& r, char32_t c) { return r.last < c; });
  if (range == ranges.end() || character < range->first) return std::nullopt;
  // Every Nd run is ten digits starting at zero, so merged runs keep the right value too.
  return static_cast<int>((character - range->first) % 10);
}

}  // namespace engine::constraints
