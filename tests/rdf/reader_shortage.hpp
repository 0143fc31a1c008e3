#pragma once

#include <expected>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_shortage.hpp"

namespace rdf::testing {

// Runs `read` (returning the lines read, or the parse error's message) with memory running out at
// each allocation in turn. Memory stays exhausted from then on, as it does in a real shortage, so
// the unwinding itself finds none: every run must end in std::bad_alloc or in the full result,
// never in std::terminate (a destructor that allocates, an exception thrown through a noexcept or
// C frame) or a crash.
template <typename Read>
void expect_bad_alloc_or_the_full_result(Read read) {
  std::expected<std::vector<std::string>, std::string> expected = read();
  ASSERT_TRUE(expected) << expected.error();
  const long needed = allocations_made_by([&] { ASSERT_TRUE(read()); });
  ASSERT_GT(needed, 100);

  long failures = 0;
  for (long allowed = 0; allowed < needed; ++allowed) {
    std::expected<std::vector<std::string>, std::string> lines;
    if (runs_out_of_memory(allowed, [&] { lines = read(); })) {
      ++failures;
    } else {
      ASSERT_TRUE(lines) << "after " << allowed << " allocations: " << lines.error();
      EXPECT_EQ(*lines, *expected) << "after " << allowed << " allocations";
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace rdf::testing
