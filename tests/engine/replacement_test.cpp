/*
 * Tests the parser that turns a REPLACE replacement template into parts, which are literal strings
 * and GroupReference numbers, checked against a pattern's capture groups. Templates follow
 * Python's syntax with $ read as a backslash. Failures are Invalid errors whose display names the
 * detail.
 */
#include "engine/sparql_regex/replacement.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine::sparql_regex {
namespace {

using Parts = std::vector<Replacement>;

// Two groups, the first named "x"; a third, unnamed in Python terms, is not there.
const regex::CaptureGroups kGroups{2, {{"x", 1}, {"y", 2}}};

// Builds the expected part for group n.
GroupReference group(std::size_t n) {
  return GroupReference{n};
}

TEST(Replacement, ParsesPythonTemplatesWithDollarForBackslash) {
  struct Case {
    std::string text;
    Parts parts;
  };
  // "$$" reads as "\\", which is one literal backslash, and "$0" is the octal escape \0, a NUL.
  // Adjacent text merges into one part, so "\101\0101" becomes 'A', then \010 (8, backspace), then
  // "1". A backslash before a non-letter such as '.' or 'é' stays as written. The names x and y
  // map to groups 1 and 2.
  const Case cases[] = {
      {"", {}},
      {"plain text", {"plain text"}},
      {"$1", {group(1)}},
      {"\\1", {group(1)}},
      {"a$2b$1", {"a", group(2), "b", group(1)}},
      {"$$", {"\\"}},
      {"\\\\", {"\\"}},
      {"$0", {std::string(1, '\0')}},
      {"\\g<0>", {group(0)}},
      {"<\\g<x>|$g<y>>", {"<", group(1), "|", group(2), ">"}},
      {"\\g<2>", {group(2)}},
      {"\\g<002>", {group(2)}},
      {"\\.", {"\\."}},
      {"\\\u00e9", {"\\\u00e9"}},
      {"\\a\\b\\f\\n\\r\\t\\v", {"\a\b\f\n\r\t\v"}},
      {"\\101\\0101", {"A\b1"}},
      {"\\08",
       {std::string("\0"
                    "8",
                    2)}},
      {"\\07", {"\a"}},
      {"\\377", {"\u00ff"}},
      {"\\1x", {group(1), "x"}},
  };
  for (const Case& c : cases) {
    auto parsed = replacement(c.text, kGroups);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, c.parts) << c.text;
  }
}

TEST(Replacement, RefusesMalformedTemplatesWithTheirDetail) {
  struct Case {
    std::string_view text;
    std::string_view detail;
  };
  // Two digits after a backslash are read as a group number unless three form an octal escape. So
  // "\18" asks for the absent group 18, while "\477" is octal past 0o377. "\g<-1>" fails as a
  // name, not a number.
  const Case cases[] = {
      {"abc\\", "trailing backslash"},
      {"abc$", "trailing backslash"},
      {"\\g", "missing < in group reference"},
      {"\\gx", "missing < in group reference"},
      {"\\g<1", "unterminated group reference"},
      {"\\g<>", "empty group reference"},
      {"\\g<99999999999999999999999>", "group number is too large"},
      {"\\g<z>", "unknown group name"},
      {"\\g<-1>", "unknown group name"},
      {"\\477", "octal escape exceeds 0o377"},
      {"\\3", "invalid group reference"},
      {"\\18", "invalid group reference"},
      {"\\g<3>", "invalid group reference"},
      {"\\q", "unknown escape"},
      {"$q", "unknown escape"},
  };
  for (const Case& c : cases) {
    auto parsed = replacement(c.text, kGroups);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(parsed.error().display(),
              "Invalid SPARQL REPLACE replacement: " + std::string(c.detail))
        << c.text;
  }
}

TEST(Replacement, GroupNumbersAreBoundedByThePatternsGroups) {
  // One group allows \1 but not \2; with no groups, only the whole match, group 0, can be named.
  const regex::CaptureGroups one{1, {}};
  EXPECT_TRUE(replacement("\\1", one));
  EXPECT_FALSE(replacement("\\2", one));
  EXPECT_TRUE(replacement("\\g<0>", regex::CaptureGroups{}));
  EXPECT_FALSE(replacement("\\1", regex::CaptureGroups{}));
}

}  // namespace
}  // namespace engine::sparql_regex
