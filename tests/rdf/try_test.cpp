/*
 * Checks VB_TRY on Expected values: it gives the contained value to the surrounding expression, or
 * returns the error unchanged from the enclosing function so that later steps do not run.
 */
#include "rdf/try.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rdf/expected.hpp"

namespace rdf {
namespace {

using Done = Expected<void, std::string>;

Expected<std::string, std::string> text(bool ok) {
  if (ok) return std::string("value");
  return std::unexpected(std::string("bad input"));
}

// `reached` counts the steps after the VB_TRY that ran.
Expected<std::size_t, std::string> length(bool ok, int& reached) {
  // If text fails, length returns its error here and reached is not incremented.
  const std::string value = VB_TRY(text(ok));
  ++reached;
  return value.size();
}

Done check(bool ok, std::string error) {
  if (ok) return {};
  return std::unexpected(std::move(error));
}

// The steps run in order and the first error stops the rest, so both(false, false) reports only
// "first refused".
Done both(bool first, bool second) {
  VB_TRY(check(first, "first refused"));
  VB_TRY(check(second, "second refused"));
  return {};
}

Expected<std::unique_ptr<int>, std::string> boxed() {
  return std::make_unique<int>(7);
}

Expected<int, std::string> unboxed() {
  // The unique_ptr cannot be copied, so VB_TRY has to move it out of the temporary Expected.
  const std::unique_ptr<int> box = VB_TRY(boxed());
  return *box;
}

TEST(Try, YieldsTheValueOrReturnsTheErrorUnchanged) {
  int reached = 0;
  EXPECT_EQ(length(true, reached), 5u);
  EXPECT_EQ(reached, 1);
  const auto failed = length(false, reached);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "bad input");
  // Still 1: the failed call returned before its increment.
  EXPECT_EQ(reached, 1);
}

TEST(Try, VoidStepsPassUpTheFirstError) {
  EXPECT_TRUE(both(true, true).has_value());
  EXPECT_EQ(both(false, false).error(), "first refused");
  EXPECT_EQ(both(true, false).error(), "second refused");
}

TEST(Try, MovesAMoveOnlyValueOut) {
  EXPECT_EQ(unboxed(), 7);
}

}  // namespace
}  // namespace rdf
