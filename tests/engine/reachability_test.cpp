#include "engine/inference/reachability.hpp"

#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "small_stack.hpp"

namespace engine::inference {
namespace {

using Pairs = std::set<Edge>;

Pairs reachable(const std::vector<Edge>& edges) {
  Pairs out;
  for_each_reachable_pair(edges, [&](rdf::TermId a, rdf::TermId b) {
    EXPECT_TRUE(out.emplace(a, b).second) << "written twice: " << a << " " << b;
  });
  return out;
}

// The closure by repeated joining, to hold the component walk against.
Pairs joined(const std::vector<Edge>& edges) {
  Pairs out(edges.begin(), edges.end());
  for (bool grew = true; grew;) {
    grew = false;
    const Pairs before = out;
    for (const auto& [a, b] : before) {
      for (const auto& [c, d] : before) {
        if (b == c) grew = out.emplace(a, d).second || grew;
      }
    }
  }
  return out;
}

TEST(Reachability, SmallGraphsOfEveryShape) {
  const std::vector<std::vector<Edge>> graphs = {
      {},
      {{1, 2}, {2, 3}, {3, 4}},                  // chain
      {{1, 2}, {2, 3}, {3, 1}, {3, 9}},          // cycle with a way out
      {{5, 5}},                                  // loop on one node
      {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 5}},  // diamond
      {{1, 2}, {1, 3}, {2, 3}},                  // already transitive
      {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {2, 3}},  // two cycles, one after the other
      {{7, 8}, {1, 2}},                          // apart
      {{1, 2}, {1, 2}, {2, 3}},                  // an edge given twice
  };
  for (const auto& edges : graphs) {
    EXPECT_EQ(reachable(edges), joined(edges)) << ::testing::PrintToString(edges);
  }
}

TEST(Reachability, ManyRandomGraphs) {
  std::uint32_t state = 7;
  const auto pick = [&](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint32_t nodes = 1 + pick(12);
    std::vector<Edge> edges(pick(3 * nodes));
    for (auto& [from, to] : edges) {
      // Term ids far apart, so that the dense numbering is exercised.
      from = 1000 * pick(nodes);
      to = 1000 * pick(nodes);
    }
    ASSERT_EQ(reachable(edges), joined(edges)) << ::testing::PrintToString(edges);
  }
}

// A chain deeper than a recursive walk could follow on a small thread stack.
TEST(Reachability, LongChainOnASmallStack) {
  constexpr rdf::TermId kLinks = 5000;
  std::vector<Edge> edges;
  for (rdf::TermId i = 0; i < kLinks; ++i) edges.emplace_back(i, i + 1);
  const std::size_t pairs = fixtures::on_small_stack([&] {
    std::size_t count = 0;
    for_each_reachable_pair(edges, [&](rdf::TermId a, rdf::TermId b) { count += a < b; });
    return count;
  });
  EXPECT_EQ(pairs, std::size_t{kLinks} * (kLinks + 1) / 2);
}

}  // namespace
}  // namespace engine::inference
