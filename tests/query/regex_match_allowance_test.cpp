#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "query/regex/compiled_regex.hpp"
#include "query/regex/match_allowance.hpp"
#include "query/regex/replace.hpp"

namespace query::regex {
namespace {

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

// The whole match and every group of one search from the start, as "start-end" or "-" for a
// group that took no part; "no match", or the error.
std::string searched(std::string_view pattern, std::string_view text, MatchAllowance& allowance) {
  const CompiledRegex regex = compiled(pattern);
  CompiledRegex::MatchData data(regex);
  allowance.allow(text.size());
  const auto found = regex.search(text, 0, {}, data, allowance);
  if (!found) return found.error();
  if (!*found) return "no match";
  std::string spans;
  for (std::size_t group = 0; group <= regex.capture_count(); ++group) {
    const std::optional<Span> span = data.group(group);
    if (!spans.empty()) spans += ' ';
    spans += span ? std::to_string(span->start) + "-" + std::to_string(span->end) : "-";
  }
  return spans;
}

// At every place the text offers, the first alternative backtracks through every way of writing
// its run of letters as ones and twos, far past the steps a place is first given; each of these
// places is searched again on its own, and the answer must be the one a single search gives: the
// same leftmost match, the same groups, look-behind still seeing the text before the place.
TEST(RegexMatchAllowance, PlacesSearchedAgainOnTheirOwnGiveTheSearchsAnswer) {
  const std::string run(20, 'a');
  const std::string accents = repeated("\u00e9", 20);
  struct Case {
    std::string pattern;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"(a|aa)+b|!(x)", run + "!x", "20-22 - 21-22"},
      {"(a|aa)+b|(a+)", run, "0-20 - 0-20"},
      {"(a|aa)+b|(?<=a)!", run + "!", "20-21 -"},
      {"(\u00e9|\u00e9\u00e9)+b|[^\u00e9]", accents + "x", "40-41 -"},
      {"(a|aa)+b|!y", run + "!x", "no match"},
  };
  for (const Case& c : cases) {
    MatchAllowance allowance;
    EXPECT_EQ(searched(c.pattern, c.text, allowance), c.expected) << c.pattern;
  }
}

// After an empty match a REPLACE refuses another at the same place, also when that place is
// searched on its own: "(a|aa)+b" backtracks at every place, the empty alternative matches.
TEST(RegexMatchAllowance, AnEmptyMatchIsRefusedWhereTheLastOneWasAlsoAlone) {
  const CompiledRegex regex = compiled("(a|aa)+b|");
  const std::vector<ReplacementPart> dash{std::string("-")};
  MatchAllowance allowance;
  const auto replaced = replace_matches(regex, std::string(20, 'a'), dash, 0, allowance);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(*replaced, "-" + repeated("a-", 20));
}

// Backtracking at every place: each place stays under the steps one place may take, while the
// search as a whole would take seconds; it ends on the allowance.
TEST(RegexMatchAllowance, BacktrackingAtEveryPlaceEndsOnTheAllowance) {
  const CompiledRegex regex = compiled("(a|aa)+[bc]");
  CompiledRegex::MatchData data(regex);
  const std::string text = repeated(std::string(24, 'a') + "x", 2'000);
  MatchAllowance allowance(1'000'000);
  allowance.allow(text.size());
  auto found = regex.search(text, 0, {}, data, allowance);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "match limit exceeded");
  EXPECT_EQ(allowance.remaining(), 0u);
}

// One search of a text fits in the allowance; the same search again and again spends it, as the
// searches of one call do.
TEST(RegexMatchAllowance, SearchesSharingAnAllowanceEndWhenItIsSpent) {
  const CompiledRegex regex = compiled("^(a|aa)+$");
  CompiledRegex::MatchData data(regex);
  const std::string text = std::string(24, 'a') + "!";
  MatchAllowance allowance(10'000'000);
  std::size_t searches = 0;
  std::expected<bool, std::string> found = false;
  while (found && searches < 100) {
    allowance.allow(text.size());
    found = regex.search(text, 0, {}, data, allowance);
    ++searches;
  }
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "match limit exceeded");
  EXPECT_GT(searches, 1u);
  EXPECT_LT(searches, 100u);
}

// A place that needs more steps than any one place may take fails the search, however much of
// the allowance is left.
TEST(RegexMatchAllowance, OnePlaceTakesAtMostItsOwnLimit) {
  MatchAllowance allowance;
  EXPECT_EQ(searched("(a+)+$", std::string(50'000, 'a') + "b", allowance), "match limit exceeded");
  EXPECT_GT(allowance.remaining(), MatchAllowance::kFixedSteps / 2);
}

// Matching that takes a few steps at each place draws only on the part its texts bring, however
// long they are: with no fixed part at all, a search that starts from every place of a long text,
// and a REPLACE that matches empty at every place and so starts there twice, both fit. Without
// that part the places are charged all the same.
TEST(RegexMatchAllowance, OrdinaryMatchingFitsInThePartOfItsTexts) {
  const std::string text(1'000'000, 'a');
  MatchAllowance search_allowance(0);
  EXPECT_EQ(searched("a(?=b)", text, search_allowance), "no match");
  const CompiledRegex regex = compiled("a(?=b)");
  CompiledRegex::MatchData data(regex);
  MatchAllowance unearned(MatchAllowance::kStepsPerPlace * 1'000);
  const auto found = regex.search(text, 0, {}, data, unearned);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "match limit exceeded");
  const std::vector<ReplacementPart> dash{std::string("-")};
  MatchAllowance replace_allowance(0);
  const auto replaced = replace_matches(compiled("x*"), text, dash, 0, replace_allowance);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(replaced->size(), 2 * text.size() + 1);
}

}  // namespace
}  // namespace query::regex
