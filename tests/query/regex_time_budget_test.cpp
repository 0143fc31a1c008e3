#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "query/regex/compiled_regex.hpp"

namespace query::regex {
namespace {

using namespace std::chrono_literals;

std::string repeated(std::string_view segment, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += segment;
  return text;
}

CompiledRegex compiled(std::string_view pattern) {
  auto regex = CompiledRegex::compile(pattern, PythonTranslation{});
  EXPECT_TRUE(regex) << regex.error();
  return std::move(*regex);
}

// At every start position the backtracking stays under the engine's own budget, which counts
// each start afresh, while the search as a whole would run for seconds: the time budget ends it.
TEST(RegexTimeBudget, BacktrackingAtEveryStartEndsOnTheBudget) {
  const CompiledRegex regex = compiled("(a|aa)+[bc]");
  CompiledRegex::MatchData data(regex);
  CompiledRegex::SearchBudget budget(10ms);
  auto found =
      regex.search(repeated(std::string(24, 'a') + "x", 2'000), 0, {.budget = &budget}, data);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "time limit exceeded");
}

// Searches that each end quickly in a match still draw on the one budget they share, as the
// searches of one REPLACE do.
TEST(RegexTimeBudget, SearchesSharingABudgetEndWhenItIsSpent) {
  const CompiledRegex regex = compiled("(a|aa)+[bc]");
  CompiledRegex::MatchData data(regex);
  const std::string text = repeated(std::string(20, 'a') + "xab", 20'000);
  CompiledRegex::SearchBudget budget(10ms);
  std::expected<bool, std::string> found = true;
  std::size_t start = 0;
  std::size_t matches = 0;
  while (found && *found) {
    found = regex.search(text, start, {.budget = &budget}, data);
    if (found && *found) {
      start = data.group(0)->end;
      ++matches;
    }
  }
  ASSERT_FALSE(found) << matches << " matches";
  EXPECT_EQ(found.error(), "time limit exceeded");
  EXPECT_GT(matches, 0u);
}

}  // namespace
}  // namespace query::regex
