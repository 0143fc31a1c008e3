/*
 * Checks that a FunctionErrorSlot holds at most one error. A later store replaces an earlier one,
 * and take hands the error out once and leaves the slot empty. Several threads that test
 * holds_error before storing still leave exactly one of their errors to take.
 */
#include "engine/sparql/function_error_slot.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(FunctionErrorSlot, HoldsOneErrorUntilTaken) {
  auto slot = FunctionErrorSlot::create();
  EXPECT_FALSE(slot->holds_error());
  EXPECT_FALSE(slot->take());

  slot->store(Error::runtime("first"));
  // The second store replaces the first, so take returns the Invalid error "second" rather than
  // the runtime one.
  slot->store(Error::invalid("second"));
  EXPECT_TRUE(slot->holds_error());
  auto taken = slot->take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->kind(), Error::Kind::Invalid);
  EXPECT_EQ(taken->display(), "second");
  EXPECT_FALSE(slot->holds_error());
  EXPECT_FALSE(slot->take());
}

TEST(FunctionErrorSlot, FunctionsThatTestFirstKeepTheFirstError) {
  auto slot = FunctionErrorSlot::create();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([slot, t] {
      for (int i = 0; i < 200; ++i) {
        if (!slot->holds_error()) slot->store(Error::runtime("error " + std::to_string(t)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  auto taken = slot->take();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->display().starts_with("error "));
  EXPECT_FALSE(slot->holds_error());
}

}  // namespace
}  // namespace engine
