#include "rdf/stack_guard.hpp"

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "small_stack.hpp"

namespace {

// Recurses until the guard refuses, touching a kilobyte per level as a real parser would.
std::size_t descend(const rdf::StackGuard& guard, std::size_t depth) {
  if (guard.exhausted()) return depth;
  volatile char frame[1024];
  std::memset(const_cast<char*>(frame), static_cast<int>(depth), sizeof frame);
  return descend(guard, depth + 1) + frame[depth % sizeof frame] * 0;
}

struct Probe {
  std::size_t depth = 0;
  std::size_t remaining_at_start = 0;
};

Probe run_in_thread(std::size_t stack_size) {
  return rdf::testing::on_small_stack(
      [] {
        const rdf::StackGuard guard;
        const std::size_t remaining = guard.remaining();
        return Probe{descend(guard, 0), remaining};
      },
      stack_size);
}

TEST(StackGuard, StopsDeepRecursionOnSmallThreadStacks) {
  // Reaching the end here without a crash is the point; the depth reached scales with the stack.
  const Probe small = run_in_thread(256 * 1024);
  const Probe large = run_in_thread(4 * 1024 * 1024);
  EXPECT_GT(small.depth, 0u);
  EXPECT_LT(small.remaining_at_start, 256u * 1024);
  EXPECT_GT(large.depth, 4 * small.depth);
}

TEST(StackGuard, MainThreadHasRoom) {
  const rdf::StackGuard guard;
  EXPECT_FALSE(guard.exhausted());
  EXPECT_GT(guard.remaining(), 0u);
}

}  // namespace
