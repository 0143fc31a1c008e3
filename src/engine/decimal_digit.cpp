#include "engine/decimal_digit.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uset.h>

namespace engine::constraints {

namespace {

using Range = std::pair<char32_t, char32_t>;  // first and last code point

// The sorted ranges of general category Nd. Built once for the process; the static local's
// guard makes concurrent first uses build it once.
const std::vector<Range>& digit_ranges() {
  static const std::vector<Range> ranges = [] {
    std::vector<Range> built;
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    uset_applyIntPropertyValue(set, UCHAR_GENERAL_CATEGORY_MASK, U_GC_ND_MASK, &status);
    const int32_t items = U_SUCCESS(status) ? uset_getItemCount(set) : 0;
    for (int32_t i = 0; i < items; ++i) {
      UChar32 start = 0, end = 0;
      UErrorCode item_status = U_ZERO_ERROR;
      if (uset_getItem(set, i, &start, &end, nullptr, 0, &item_status) == 0) {
        built.emplace_back(static_cast<char32_t>(start), static_cast<char32_t>(end));
      }
    }
    uset_close(set);
    return built;
  }();
  return ranges;
}

}  // namespace

std::optional<int> decimal_digit(char32_t character) {
  if (character >= U'0' && character <= U'9') return static_cast<int>(character - U'0');
  const std::vector<Range>& ranges = digit_ranges();
  auto range = std::lower_bound(ranges.begin(), ranges.end(), character,
                                [](const Range& r, char32_t c) { return r.second < c; });
  if (range == ranges.end() || character < range->first) return std::nullopt;
  // Every Nd run is ten digits starting at zero, so merged runs keep the right value too.
  return static_cast<int>((character - range->first) % 10);
}

}  // namespace engine::constraints
