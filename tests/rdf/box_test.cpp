#include "rdf/box.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using rdf::Box;

// A moved-from box is the one empty state; copying, assigning and comparing it must not touch
// the node it no longer has.
TEST(Box, AMovedFromBoxCopiesAssignsAndComparesAsEmpty) {
  Box<std::string> source(std::string("node"));
  Box<std::string> taken(std::move(source));
  ASSERT_TRUE(source.empty());
  EXPECT_EQ(*taken, "node");

  const Box<std::string> copy(source);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy, source);
  EXPECT_NE(copy, taken);
  EXPECT_NE(taken, copy);

  Box<std::string> assigned(std::string("other"));
  assigned = source;
  EXPECT_TRUE(assigned.empty());
  assigned = taken;
  EXPECT_EQ(*assigned, "node");
}

TEST(Box, CopiesOwnTheirNodeAndCompareByValue) {
  Box<std::string> original(std::string("a"));
  Box<std::string> copy(original);
  EXPECT_EQ(copy, original);
  *copy += "b";
  EXPECT_EQ(*original, "a");
  EXPECT_NE(copy, original);
}

}  // namespace
