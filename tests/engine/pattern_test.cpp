/*
 * Tests the sh:pattern regular expression layer, which compiles Python-style patterns with the i,
 * m, s, x and a flags into another engine's syntax. Searching and replacing must agree with
 * Python's re module. Tables from pattern_python_cases.inc drive the first two tests. Others pin
 * the exact translated text, the positioned error messages, the SHACL and SPARQL readings of flag
 * texts, and case folding across all of Unicode. The rest cover match-step allowances, UTF-8
 * checks and the use of one compiled Pattern by several threads at once.
 */
#include "engine/pattern/pattern.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include "engine/pattern/utf8_text.hpp"

namespace engine {
namespace {

using namespace std::string_view_literals;

// One search case: whether the pattern, compiled with the flag letters, finds a match anywhere in
// text.
struct PythonSearchCase {
  std::string_view pattern;
  std::string_view flags;  // letters of i, m, s, x, a
  std::string_view text;
  bool found;
};

// One replacement case: text after replacing up to maximum_count matches, where 0 replaces them
// all, as the empty-match cases below show.
struct PythonReplaceCase {
  std::string_view pattern;
  std::string_view flags;
  std::string_view replacement;
  std::string_view text;
  std::size_t maximum_count;
  std::string_view expected;
};

#include "pattern_python_cases.inc"

// Each flag is set when its letter appears anywhere in the text, so order does not matter and any
// other letter is passed over.
Flags flags_of(std::string_view letters) {
  Flags flags;
  flags.ignore_case = letters.contains('i');
  flags.multi_line = letters.contains('m');
  flags.dot_all = letters.contains('s');
  flags.verbose = letters.contains('x');
  flags.ascii = letters.contains('a');
  return flags;
}

// Compiles with the letter flags and records a test failure, with the error text, when the pattern
// is refused.
Pattern compiled(std::string_view pattern, std::string_view letters = "") {
  auto result = Pattern::compile_flags(pattern, flags_of(letters));
  if (!result) ADD_FAILURE() << pattern << ": " << result.error().display();
  return std::move(*result);
}

TEST(Pattern, SearchesAsPythonReDoes) {
  for (const PythonSearchCase& c : kPythonSearchCases) {
    auto pattern = Pattern::compile_flags(c.pattern, flags_of(c.flags));
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().display();
    MatchAllowance matching;
    auto found = pattern->is_match(c.text, matching);
    ASSERT_TRUE(found) << c.pattern << ": " << found.error().display();
    // The translated text is printed on a mismatch so the engine-side spelling can be inspected.
    EXPECT_EQ(*found, c.found) << "pattern " << c.pattern << " flags " << c.flags << " text "
                               << c.text << " translated " << pattern->translated();
  }
}

TEST(Pattern, ReplacesAsPythonReSubDoes) {
  for (const PythonReplaceCase& c : kPythonReplaceCases) {
    MatchAllowance matching;
    auto replaced =
        compiled(c.pattern, c.flags).replace(c.text, c.replacement, c.maximum_count, matching);
    ASSERT_TRUE(replaced) << c.pattern << ": " << replaced.error().display();
    EXPECT_EQ(*replaced, c.expected) << c.pattern << " / " << c.replacement;
  }
}

TEST(Pattern, TranslatesIntoTheEngineSpelling) {
  struct Case {
    std::string_view pattern;
    std::string_view flags;
    std::string_view translated;
  };
  // Every translation opens with an inline group for i, m and s; x and a add no letter, so "ia"
  // gives (?i-ms). Under i, a literal stays bare where the engine folds it the same way, as a and
  // k do. Where the folding differs, it becomes a case-sensitive class: [k] gains U+212A, i gains
  // U+0130 and U+0131, and with a, k keeps only K and k. Without m, $ becomes a lookahead for an
  // optional final newline; named groups become numbered \g references.
  const Case cases[] = {
      {"", "", "(?-ims)"},
      {"", "ims", "(?ims-)"},
      {"", "ia", "(?i-ms)"},
      {"a", "i", "(?i-ms)\\x{61}"},
      {"k", "i", "(?i-ms)\\x{6b}"},
      {"\u00e9", "ia", "(?i-ms)(?-i:\\x{e9})"},
      {"[k]", "i", "(?i-ms)(?-i:[\\x{4b}\\x{6b}\\x{212a}])"},
      {"i", "i", "(?i-ms)(?-i:[\\x{49}\\x{69}\\x{130}-\\x{131}])"},
      {"k", "ia", "(?i-ms)(?-i:[\\x{4b}\\x{6b}])"},
      {"1", "i", "(?i-ms)1"},
      {"a{,3}", "", "(?-ims)a{0,3}"},
      {"a{,}", "", "(?-ims)a{0,}"},
      {"a{}", "", "(?-ims)a\\{}"},
      {"a{x}", "", "(?-ims)a\\{x}"},
      {"a$", "", "(?-ims)a(?=\\n?\\z)"},
      {"a$", "m", "(?m-is)a$"},
      {"\\Z", "", "(?-ims)\\z"},
      {"\\v", "", "(?-ims)\\x{b}"},
      {"(a)\\1", "", "(?-ims)(a)\\g{1}"},
      {"(?P<name>a)(?P=name)", "", "(?-ims)(a)\\g{1}"},
      {"(?P<R>a)(?(R)b)", "", "(?-ims)(a)(?(1)b)"},
      {"(?i:a)", "", "(?-ims)(?i-ms:\\x{61})"},
      {"(?s)(?x) a", "", "(?-ims)(?s-im)(?s-im)a"},
      {"\\d\\W", "a", "(?-ims)[0-9][^a-zA-Z0-9_]"},
      {"[^\\x00-\\U0010FFFF]", "", "(?-ims)[^\\x{0}-\\x{10ffff}]"},
      {"[^a]", "", "(?-ims)[^\\x{61}]"},
      {"[^a]", "i", "(?i-ms)(?-i:[^\\x{41}\\x{61}])"},
      {"[\\w.-]", "", "(?-ims)[\\p{L}\\p{N}\\x{2d}-\\x{2e}\\x{5f}]"},
      {"[^\\w]", "", "(?-ims)[^\\p{L}\\p{N}\\x{5f}]"},
      {"[\\d]", "", "(?-ims)[\\p{Nd}]"},
      {"\\.", "", "(?-ims)\\x{2e}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compiled(c.pattern, c.flags).translated(), c.translated) << c.pattern;
  }
}

// Every class of two or more characters that share a simple case folding, each sorted.
std::vector<std::vector<char32_t>> simple_case_orbits() {
  // Groups each code point under its ICU default simple case folding, so the map's order sorts the
  // groups by folded value. A code point that folds to itself opens no group, and the folded
  // target joins once, when its group is created. For example, A folds to a, and U+212A folds to k
  // beside K, giving the group {K, k, U+212A}.
  std::map<char32_t, std::vector<char32_t>> by_folding;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (folded == c) continue;
    std::vector<char32_t>& orbit = by_folding[static_cast<char32_t>(folded)];
    if (orbit.empty()) orbit.push_back(static_cast<char32_t>(folded));
    orbit.push_back(static_cast<char32_t>(c));
  }
  std::vector<std::vector<char32_t>> orbits;
  for (auto& [folded, orbit] : by_folding) {
    std::ranges::sort(orbit);
    orbits.push_back(std::move(orbit));
  }
  return orbits;
}

// A case-insensitive literal goes to the engine bare wherever the engine's own folding gives the
// same class, so the engine's tables must agree with ours: every character of every folding class
// finds exactly its class in a text of all of them.
TEST(Pattern, CaseInsensitiveLiteralsFindTheirWholeFoldingClass) {
  const std::vector<std::vector<char32_t>> orbits = simple_case_orbits();
  std::string all;
  for (const auto& orbit : orbits) {
    // all holds every member of every group, in group order.
    for (char32_t c : orbit) regex::append_utf8(all, c);
  }
  const std::u32string turkish_i = U"Ii\u0130\u0131";
  for (const auto& orbit : orbits) {
    const bool is_turkish_i = turkish_i.contains(orbit[0]) || turkish_i.contains(orbit.back());
    std::u32string found(orbit.begin(), orbit.end());
    if (is_turkish_i) found += turkish_i;
    std::string expected;
    for (const auto& other : orbits) {
      for (char32_t c : other) {
        if (!found.contains(c)) regex::append_utf8(expected, c);
      }
    }
    for (char32_t c : orbit) {
      char escape[16];
      // Each member is written as an eight-digit \U escape, such as \U0000212a for U+212A, so any
      // code point can be written as pattern text.
      std::snprintf(escape, sizeof escape, "\\U%08x", static_cast<unsigned>(c));
      MatchAllowance matching;
      // Replacing every match with nothing must leave exactly the characters outside the found
      // set.
      EXPECT_EQ(compiled(escape, "i").replace(all, "", 0, matching), expected) << escape;
    }
  }
}

TEST(Pattern, ManyUnicodeClassesStayWithinTheEnginesSizeLimit) {
  std::string words;
  std::string letters;
  for (int i = 0; i < 100; ++i) {
    // A hundred copies each expand \w into Unicode property classes, with and without i; every
    // compile must stay within the engine's size limit.
    words += "[\\w.-]+@";
    letters += "[^\\W\\d]";
  }
  for (auto [pattern, flags] : {std::pair{words, "i"}, {words, ""}, {letters, ""}}) {
    auto compiled = Pattern::compile(pattern, flags);
    EXPECT_TRUE(compiled) << compiled.error().display();
  }
}

TEST(Pattern, RefusesWithPositionedMessages) {
  struct Case {
    std::string_view pattern;
    std::string_view message;
  };
  // Positions count characters, not bytes: in "éé)" the stray ')' is at character 3 though it
  // starts at byte 5. The last three cases are caught after parsing and carry no position.
  const Case cases[] = {
      {"^*", "Invalid sh:pattern at character 2: nothing to repeat"},
      {"\\b+", "Invalid sh:pattern at character 3: nothing to repeat"},
      {"^{2}", "Invalid sh:pattern at character 2: nothing to repeat"},
      {"^(?#note)*", "Invalid sh:pattern at character 10: nothing to repeat"},
      {"(*ACCEPT)", "Invalid sh:pattern at character 2: nothing to repeat"},
      {"a(?i)b", "Invalid sh:pattern at character 5: invalid inline flags"},
      {"(?-i)", "Invalid sh:pattern at character 5: invalid inline flags"},
      {"(?i-)", "Invalid sh:pattern at character 5: invalid inline flags"},
      {"(?L)", "Invalid sh:pattern at character 3: invalid inline flags"},
      {"(?i-a:x)", "Invalid sh:pattern at character 5: invalid inline flags"},
      {"(?i--m:x)", "Invalid sh:pattern at character 5: invalid inline flags"},
      {"(?i", "Invalid sh:pattern at character 3: invalid inline flags"},
      {"(?i-:x)", "Invalid sh:pattern at character 5: missing disabled flags"},
      {"(?i-i:x)", "Invalid sh:pattern at character 5: flag is both enabled and disabled"},
      {"(?au)", "Invalid sh:pattern at character 4: ASCII and Unicode flags are incompatible"},
      {"(?a)(?u)", "Invalid sh:pattern at character 8: ASCII and Unicode flags are incompatible"},
      {"\u00e9(", "Invalid sh:pattern at character 2: unterminated group"},
      {"(?i:a", "Invalid sh:pattern at character 5: unterminated group"},
      {"\u00e9\u00e9)", "Invalid sh:pattern at character 3: unmatched ')'"},
      {"(?#abc", "Invalid sh:pattern at character 6: unterminated comment"},
      {"(?", "Invalid sh:pattern at character 1: unknown group extension"},
      {"(?Px)", "Invalid sh:pattern at character 1: unknown group extension"},
      {"(?<n>a)", "Invalid sh:pattern at character 1: unknown group extension"},
      {"(?|a)", "Invalid sh:pattern at character 1: unknown group extension"},
      {"(?P<1>a)", "Invalid sh:pattern at character 6: invalid or duplicate group name"},
      {"(?P<>a)", "Invalid sh:pattern at character 5: invalid or duplicate group name"},
      {"(?P<a>x)(?P<a>y)", "Invalid sh:pattern at character 14: invalid or duplicate group name"},
      {"(?P<a", "Invalid sh:pattern at character 5: unterminated group header"},
      {"(?P=a", "Invalid sh:pattern at character 5: unterminated group header"},
      {"(?(1", "Invalid sh:pattern at character 4: unterminated group header"},
      {"(?(x)a)", "Invalid sh:pattern at character 5: unknown conditional group name"},
      {"[abc", "Invalid sh:pattern at character 4: unterminated character class"},
      {"[]", "Invalid sh:pattern at character 2: unterminated character class"},
      {"[a-", "Invalid sh:pattern at character 3: unterminated character class"},
      {"[a-\\d]", "Invalid sh:pattern at character 4: character class cannot end a range"},
      {"[a-b-\\w]", "Invalid sh:pattern at character 6: character class cannot end a range"},
      {"[\\d-z]", "Invalid sh:pattern at character 4: character class cannot start a range"},
      {"[z-a]", "Invalid sh:pattern at character 5: bad character range z-a"},
      {"[\\x7a-a]", "Invalid sh:pattern at character 8: bad character range \\x7a-a"},
      {"a\\", "Invalid sh:pattern at character 2: trailing backslash"},
      {"[a\\", "Invalid sh:pattern at character 3: trailing backslash"},
      {"\\q", "Invalid sh:pattern at character 2: unknown escape"},
      {"\\K", "Invalid sh:pattern at character 2: unknown escape"},
      {"[\\A]", "Invalid sh:pattern at character 3: unknown escape"},
      {"[\\Z]", "Invalid sh:pattern at character 3: unknown escape"},
      {"[\\8]", "Invalid sh:pattern at character 3: invalid octal escape"},
      {"\\400", "Invalid sh:pattern at character 4: octal escape is outside 0o377"},
      {"[\\777]", "Invalid sh:pattern at character 5: octal escape is outside 0o377"},
      {"\\x4g", "Invalid sh:pattern at character 4: incomplete hexadecimal escape"},
      {"\\u12", "Invalid sh:pattern at character 4: incomplete hexadecimal escape"},
      {"\\ud800", "Invalid sh:pattern at character 6: invalid Unicode scalar value"},
      {"\\U00110000", "Invalid sh:pattern at character 10: invalid Unicode scalar value"},
      {"\\N", "Invalid sh:pattern at character 2: missing Unicode character name"},
      {"\\Nx", "Invalid sh:pattern at character 3: missing Unicode character name"},
      {"\\N{EM DASH", "Invalid sh:pattern at character 10: unterminated Unicode character name"},
      {"\\N{NO SUCH NAME}", "Invalid sh:pattern at character 16: unknown Unicode character name"},
      {"\\N{}", "Invalid sh:pattern at character 4: unknown Unicode character name"},
      {"(a)\\2", "Invalid sh:pattern: reference to non-existent subpattern"},
      {"(?P=missing)", "Invalid sh:pattern: reference to non-existent subpattern"},
      {"a{2,1}", "Invalid sh:pattern: numbers out of order in {} quantifier"},
  };
  for (const Case& c : cases) {
    auto result = Pattern::compile_flags(c.pattern, Flags{});
    ASSERT_FALSE(result) << c.pattern;
    // Every refusal is of kind Invalid.
    EXPECT_EQ(result.error().kind(), Error::Kind::Invalid) << c.pattern;
    EXPECT_EQ(result.error().display(), c.message) << c.pattern;
  }
}

TEST(Pattern, ReadsShaclAndSparqlFlagTexts) {
  struct Case {
    bool sparql;
    std::string_view flags;
    std::string_view pattern;
    std::string_view text;
    bool found;
  };
  const Case cases[] = {
      {false, "i", "B", "abc", true},   {false, "I", "B", "abc", true},
      {false, "qxi", "B", "abc", true}, {false, "s", "a.b", "a\nb", false},
      {false, "M", "^b", "a\nb", true}, {false, "\u0130", "B", "abc", true},
      {true, "i", "B", "abc", true},    {true, "I", "B", "abc", false},
      {true, "s", "a.b", "a\nb", true}, {true, "m", "^b", "a\nb", true},
      {true, "x", "a b", "ab", false},
  };
  for (const Case& c : cases) {
    auto pattern = c.sparql ? Pattern::compile_sparql(c.pattern, c.flags)
                            : Pattern::compile(c.pattern, c.flags);
    ASSERT_TRUE(pattern);
    MatchAllowance matching;
    // Comparing the Result with a bool also fails when the match itself failed.
    EXPECT_EQ(pattern->is_match(c.text, matching), c.found) << c.flags << " " << c.pattern;
  }
}

TEST(Pattern, SparqlMessagesNameTheSparqlPattern) {
  EXPECT_EQ(Pattern::compile_sparql("^*", "").error().display(),
            "Invalid SPARQL pattern at character 2: nothing to repeat");
  EXPECT_EQ(Pattern::compile_sparql("(a)\\2", "").error().display(),
            "Invalid SPARQL pattern: reference to non-existent subpattern");
}

// Python 3.7 and later: an empty match right where another match ended is passed over only when
// that match was empty too (more cases against CPython itself in kPythonReplaceCases).
TEST(Pattern, ReplacesEmptyMatchesAsPythonReSubDoes) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    std::size_t maximum_count;
    std::string_view expected;
  };
  // Worked case x* on abxd: empty matches come before a and before b, then x matches. The empty
  // match just after x is kept because x was not empty, and one more empty match falls after d,
  // giving -a-b--d-. For (?=a)|a on aa, the empty lookahead at 0 is followed by the a at 0, then
  // again at 1: four dashes.
  const Case cases[] = {
      {"", "abc", 0, "-a-b-c-"},    {"x*", "abxd", 0, "-a-b--d-"},
      {"x*", "abxd", 1, "-abxd"},   {"", "\u00e9a", 0, "-\u00e9-a-"},
      {"(?=a)|a", "aa", 0, "----"}, {"\\b", "ab cd", 0, "-ab- -cd-"},
      {"b", "abcb", 1, "a-cb"},     {"z", "abc", 0, "abc"},
  };
  for (const Case& c : cases) {
    MatchAllowance matching;
    auto replaced = compiled(c.pattern).replace(c.text, "-", c.maximum_count, matching);
    ASSERT_TRUE(replaced) << c.pattern;
    EXPECT_EQ(*replaced, c.expected) << c.pattern << " in " << c.text;
  }
}

TEST(Pattern, ReplaceHandsBackReplacementErrors) {
  MatchAllowance matching;
  // \2 names a group the pattern lacks; this is an Invalid input error, not a matching failure.
  auto replaced = compiled("(a)").replace("a", "\\2", 0, matching);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().kind(), Error::Kind::Invalid);
  EXPECT_EQ(replaced.error().display(),
            "Invalid SPARQL REPLACE replacement: invalid group reference");
}

TEST(Pattern, CatastrophicBacktrackingEndsInAMatchingFailure) {
  // (a+)+$ over 50000 a's and a final b backtracks through the ways to split the run, which the
  // allowance cuts off.
  const std::string text = std::string(50'000, 'a') + "b";
  auto pattern = compiled("(a+)+$");
  MatchAllowance matching;
  auto found = pattern.is_match(text, matching);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), Error::Kind::Runtime);
  EXPECT_EQ(found.error().display(), "sh:pattern matching failed: match limit exceeded");
  auto replaced = pattern.replace(text, "x", 0, matching);
  ASSERT_FALSE(replaced);
  // The error's prefix names the use, sh:pattern for searches and SPARQL REPLACE for replacements.
  EXPECT_EQ(replaced.error().display(), "SPARQL REPLACE matching failed: match limit exceeded");
}

// Every place stays under the steps one place may take, while the search as a whole would take
// seconds: it ends on the allowance, with the matching failure of the pattern's use. The same
// pattern over a few runs fits.
TEST(Pattern, BacktrackingAtEveryPlaceEndsOnTheAllowance) {
  const auto repeated = [](std::string_view segment, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += segment;
    return text;
  };
  // (a|aa)+ can split a run of 28 a's in 514229 ways, none of which is followed by b or c, since
  // an x comes next.
  const std::string run(28, 'a');
  auto pattern = compiled("(a|aa)+[bc]");
  // Ten million steps cover one run's search but not a thousand of them.
  MatchAllowance search_allowance(10'000'000);
  auto found = pattern.is_match(repeated(run + "x", 1'000), search_allowance);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), Error::Kind::Runtime);
  EXPECT_EQ(found.error().display(), "sh:pattern matching failed: match limit exceeded");
  MatchAllowance replace_allowance(10'000'000);
  // With "xab" after each run, "ab" is the only match in each segment and becomes "-".
  auto replaced = pattern.replace(repeated(run + "xab", 1'000), "-", 0, replace_allowance);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().display(), "SPARQL REPLACE matching failed: match limit exceeded");
  MatchAllowance allowance;
  // Three runs fit the default allowance, so each segment comes back with its x and then a dash.
  EXPECT_EQ(pattern.replace(repeated(run + "xab", 3), "-", 0, allowance), repeated(run + "x-", 3));
}

TEST(Pattern, RefusesTextThatIsNotUtf8WhenMatching) {
  MatchAllowance matching;
  // The byte 0xff is not valid UTF-8; the text is checked when matching, as a Runtime error.
  auto found = compiled("a").is_match("a\xff", matching);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), Error::Kind::Runtime);
  EXPECT_TRUE(found.error().display().starts_with("sh:pattern matching failed: UTF-8 error"))
      << found.error().display();
}

TEST(Pattern, OnePatternServesSeveralThreadsAtOnce) {
  const Pattern pattern = compiled("(?P<w>\\w+)@(\\w+)\\.org", "i");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Four threads share one const Pattern, and each counts mismatches only in its own slot, so
    // the tallies need no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string name = "user" + std::to_string(t * 1000 + i);
        MatchAllowance matching;
        if (pattern.is_match(name + "@Example.ORG", matching) != true) ++mismatches[t];
        if (pattern.replace(name + "@x.org", "\\2:\\g<w>", 0, matching) != "x:" + name) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace engine
