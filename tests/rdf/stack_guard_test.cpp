#include "rdf/stack_guard.hpp"

#include <pthread.h>

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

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

void* probe(void* argument) {
  auto* result = static_cast<Probe*>(argument);
  const rdf::StackGuard guard;
  result->remaining_at_start = guard.remaining();
  result->depth = descend(guard, 0);
  return nullptr;
}

Probe run_in_thread(std::size_t stack_size) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  Probe result;
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, probe, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return result;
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
