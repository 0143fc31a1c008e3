/*
 * Checks the JSON text parser: every value kind and number range, repeated member names, the exact
 * line and column of each syntax or encoding fault, and the depth limit. The wrapper below
 * supplies two heaps that outlive each call, since the returned Value is read after the wrapper
 * has returned.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "rdf/jsonld/json_text.hpp"

namespace rdf::jsonld {
namespace {

// Parses with heaps that live as long as the test.
std::expected<Value, ParseError> parse_json(std::string_view text) {
  // Function-local statics, so every parse in this file shares the same two heaps.
  static Heap containers;
  static Heap strings;
  return jsonld::parse_json(text, containers, strings);
}

TEST(JsonText, ReadsEveryKindOfValue) {
  auto parsed =
      parse_json(R"( {"b": [true, false, null], "a": "x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00",
      "n": [0, -7, 9223372036854775807, 18446744073709551615, 18446744073709551616, 1.5e2, -0.0,
            1e-400]} )");
  ASSERT_TRUE(parsed) << parsed.error().message;
  // The JSON escapes must decode to the same bytes as the C++ escapes, and the surrogate pair must
  // join into one code point beyond the basic plane.
  EXPECT_EQ((*parsed)["a"], std::string("x\"\\/\b\f\n\r\t\u00e9\U0001F600"));
  EXPECT_EQ((*parsed)["b"].dump(), "[true,false,null]");
  const Value& numbers = (*parsed)["n"];
  // The eight entries of "n" in text order; the indexes below depend on that order.
  ASSERT_EQ(numbers.size(), 8u);
  EXPECT_EQ(numbers[0].kind(), Value::Kind::Integer);
  EXPECT_EQ(numbers[2].as_int64(), 9223372036854775807);
  // Past the signed range an integer stays exact while it fits 64 bits, then becomes a double.
  EXPECT_EQ(numbers[3].as_uint64(), 18446744073709551615u);
  // 18446744073709551616 is 2^64, one past the unsigned 64-bit range, so it is stored as a Double.
  EXPECT_EQ(numbers[4].kind(), Value::Kind::Double);
  EXPECT_EQ(numbers[5].as_double(), 150.0);
  // "-0.0" has a fraction, so it is read as a double and keeps its sign bit rather than becoming
  // the integer 0.
  EXPECT_TRUE(std::signbit(numbers[6].as_double()));
  EXPECT_EQ(numbers[7].as_double(), 0.0);  // underflow rounds to zero, as in any JSON reader
  // Members come back in key order whatever the text's order; numbers compare by value.
  EXPECT_EQ(parsed->object().front().key, "a");
  // Value(150) is built from an int, while numbers[5] was parsed as a double, yet the two compare
  // equal.
  EXPECT_EQ(Value(150), numbers[5]);
}

TEST(JsonText, TheLastOfRepeatedMemberNamesCounts) {
  auto parsed = parse_json(R"({"k": 1, "k": 2})");
  ASSERT_TRUE(parsed) << parsed.error().message;
  // dump writes compactly without spaces, and only the second "k" survives.
  EXPECT_EQ(parsed->dump(), R"({"k":2})");
}

// Columns count from one. In "[1 2]" the "2" is the fourth character, so column 4. At end of input
// the column is one past the last character, so "[1, 2" gives column 6.
TEST(JsonText, LocatesEveryFault) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Number faults point at the number's first character, so "[1e]" gives column 2. String faults
  // point at the offending character or escape, as the tab at column 3 and the backslash at column
  // 2 show.
  const Case cases[] = {
      {"", "Parser error at line 1 column 1: unexpected end of input"},
      {"[1, 2", "Parser error at line 1 column 6: unexpected end of input"},
      {"[1 2]", "Parser error at line 1 column 4: expected ',' or ']' after an array element"},
      {R"({"a" 1})", "Parser error at line 1 column 6: expected ':' after a member name"},
      {R"({"a": 1,})", "Parser error at line 1 column 9: expected a member name in double quotes"},
      {R"({"a": 1 "b": 2})",
       "Parser error at line 1 column 9: expected ',' or '}' after an object member"},
      {"[1,]", "Parser error at line 1 column 4: unexpected ']'; expected a value"},
      {"{} {}", "Parser error at line 1 column 4: unexpected text after the JSON value"},
      {"tru", "Parser error at line 1 column 1: expected a value"},
      {"[01]", "Parser error at line 1 column 2: invalid number"},
      {"[1.]", "Parser error at line 1 column 2: invalid number"},
      {"[-]", "Parser error at line 1 column 2: invalid number"},
      {"[1e]", "Parser error at line 1 column 2: invalid number"},
      {"[\n 1e400]", "Parser error at line 2 column 2: number out of range: 1e400"},
      {"[-1e400]", "Parser error at line 1 column 2: number out of range: -1e400"},
      {"\"abc", "Parser error at line 1 column 5: unterminated string"},
      {"\"a\tb\"", "Parser error at line 1 column 3: control character in a string"},
      {R"("\x")", "Parser error at line 1 column 2: invalid escape in a string"},
      {R"("\u12G4")", "Parser error at line 1 column 2: invalid \\u escape in a string"},
      {R"("\ud800")", "Parser error at line 1 column 2: lone surrogate in a string"},
      {R"("\udc00\ud800")", "Parser error at line 1 column 2: lone surrogate in a string"},
      {R"("\ud800\u0041")", "Parser error at line 1 column 2: lone surrogate in a string"},
      {"[\"\xC3\x28\"]", "Parser error at line 1 column 3: invalid UTF-8"},
      {"[\"a\\n\xF0\x9F\x98\"]", "Parser error at line 1 column 6: invalid UTF-8"},
      {"[1, \xFF]", "Parser error at line 1 column 5: invalid UTF-8"},
      {"{\"a\": 1}\xC0", "Parser error at line 1 column 9: invalid UTF-8"},
      {std::string(300, '['), "Parser error at line 1 column 257: JSON nested too deeply"},
      // Columns count code points, and a carriage return ends a line as a line feed does.
      {"[\"\u00e9\u20ac\U0001F600\" x]",
       "Parser error at line 1 column 8: expected ',' or ']' after an array element"},
      {"[1,\r2,\r\n3 x]",
       "Parser error at line 3 column 3: expected ',' or ']' after an array element"},
  };
  // The message is read only after parsing has failed, so an unexpected success is reported
  // without calling error() on a value.
  for (const auto& [text, message] : cases) {
    auto parsed = parse_json(text);
    EXPECT_FALSE(parsed) << text;
    if (!parsed) {
      EXPECT_EQ(parsed.error().message, message) << text;
    }
  }
}

// The parser keeps its own stack: the deepest document allowed needs no native stack to read.
TEST(JsonText, ReadsTheDeepestDocumentAllowed) {
  // Opens and closes exactly kMaxJsonDepth arrays, the deepest nesting accepted; the 300-bracket
  // case above shows deeper input refused.
  std::string deep = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  auto parsed = parse_json(deep);
  ASSERT_TRUE(parsed) << parsed.error().message;
  std::size_t depth = 0;
  // The walk counts arrays that still hold an element. The innermost array is empty and stops the
  // loop, so the count is one less than the nesting depth.
  for (const Value* level = &*parsed; level->is_array() && !level->empty(); level = &(*level)[0]) {
    ++depth;
  }
  EXPECT_EQ(depth, kMaxJsonDepth - 1);
}

}  // namespace
}  // namespace rdf::jsonld
