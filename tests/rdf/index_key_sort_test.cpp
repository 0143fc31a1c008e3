#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "rdf/index_key_sort.hpp"

namespace rdf {
namespace {

template <std::size_t N>
void expect_sorted_like_std_sort(std::size_t count, const std::array<TermId, N>& largest) {
  std::mt19937 random(7);
  std::vector<std::array<TermId, N>> keys(count);
  for (auto& key : keys) {
    for (std::size_t c = 0; c < N; ++c) {
      // Every component reaches its largest value at least once, so each width is exercised.
      key[c] = &key == &keys.front()
                   ? largest[c]
                   : static_cast<TermId>(random() % (std::uint64_t{largest[c]} + 1));
    }
  }
  // Repeats, as a load of the same statement twice gives.
  for (std::size_t i = 0; i < count / 8; ++i) keys.push_back(keys[i * 3]);
  std::vector<std::array<TermId, N>> sorted;
  for_each_sorted_key<N>(
      keys.size(), [&](std::size_t i) { return keys[i]; },
      [&](const std::array<TermId, N>& k) { sorted.push_back(k); });
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(sorted, keys);
}

// Keys that pack into one word (ids of all widths up to 64 bits together, a component that is
// always 0), keys that do not, and loads too small for radix passes.
TEST(IndexKeySort, SortsAsComparisonDoesWhetherOrNotKeysPack) {
  constexpr TermId kMax = 0xFFFFFFFF;
  const std::vector<std::pair<std::size_t, std::array<TermId, 3>>> triples = {
      {50000, {5'000'000, 90, 5'000'000}},
      {50000, {kMax, 0, kMax}},
      {50000, {kMax, 1, kMax}},
      {50000, {0, 0, 0}},
      {50000, {(1u << 22) - 1, (1u << 20) - 1, (1u << 22) - 1}},
      {50000, {1u << 22, (1u << 20) - 1, (1u << 22) - 1}},
      {100, {kMax, kMax, kMax}},
  };
  for (const auto& [count, largest] : triples) {
    SCOPED_TRACE(testing::Message() << count << " keys below " << largest[0] << ", " << largest[1]
                                    << ", " << largest[2]);
    expect_sorted_like_std_sort<3>(count, largest);
  }
  const std::vector<std::array<TermId, 4>> quads = {{60, 1'000'000, 40, 1'000'000},
                                                    {kMax, kMax, kMax, kMax}};
  for (const auto& largest : quads) expect_sorted_like_std_sort<4>(30000, largest);
}

}  // namespace
}  // namespace rdf
