/*
 * Checks the comparison operators and effective boolean value against expected term notations,
 * where the text "error" stands for a failed evaluation. Each ComparisonCase row gives two terms
 * with the results of = and <, and the EqualityAndOrder loop derives four more checks per row: =
 * with the operands swapped, != as the negation of =, and > with the operands swapped. NaN gets
 * its own test over all four order operators. A last table maps single terms to an optional
 * boolean, which is empty where a term has no effective boolean value.
 */
#include <gtest/gtest.h>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

using enum Operator;

constexpr std::string_view kTrue = "\"true\"^^xsd:boolean";
constexpr std::string_view kFalse = "\"false\"^^xsd:boolean";

// Holds only = and <, because != and > are derived in the loop below, so a new row needs just
// these two results.
struct ComparisonCase {
  std::string a;
  std::string b;
  std::string equal;  // the result of =
  std::string less;   // the result of <
};

TEST(FunctionsComparison, EqualityAndOrder) {
  // Short aliases keep each row on one line, and negated needs e to differ from both t and f.
  const std::string t(kTrue), f(kFalse), e = "error";
  // Rows are not symmetric for <: a row whose less is f says nothing of b < a. So unordered pairs
  // such as the NaN rows expect f for =, < and the swapped >, while the tagged-literal rows expect
  // e for < and >.
  const std::vector<ComparisonCase> cases = {
      // Numbers compare by value after promotion; NaN is unequal and unordered.
      {"\"1\"^^xsd:int", "\"1.0\"^^xsd:decimal", t, f},
      {"\"1\"^^xsd:integer", "\"1.0E0\"^^xsd:double", t, f},
      {"\"01\"^^xsd:integer", "\"2\"^^xsd:byte", f, t},
      {"\"+5\"^^xsd:integer", "\"5\"^^xsd:integer", t, f},
      {"\"-9223372036854775808\"^^xsd:integer", "\"9223372036854775807\"^^xsd:integer", f, t},
      {"\"99999999999999999999\"^^xsd:integer", "\"100000000000000000000\"^^xsd:integer", f, t},
      // xsd:integer and xsd:decimal up to 18 digits are read from their text in machine words:
      // scales, signs and the limits of that reading.
      {"\"0.50\"^^xsd:decimal", "\"0.5\"^^xsd:decimal", t, f},
      {"\"-1.5\"^^xsd:decimal", "\"-1\"^^xsd:integer", f, t},
      {"\"1.\"^^xsd:decimal", "\"1\"^^xsd:integer", t, f},
      {"\"+.5\"^^xsd:decimal", "\"0.5\"^^xsd:decimal", t, f},
      {"\"-0\"^^xsd:integer", "\"0.0\"^^xsd:decimal", t, f},
      {"\"0000000000000000000000001\"^^xsd:integer", "\"1\"^^xsd:decimal", t, f},
      {"\"0.999999999999999999\"^^xsd:decimal", "\"999999999999999999\"^^xsd:integer", f, t},
      {"\"123456789012345678\"^^xsd:integer", "\"123456789012345678.5\"^^xsd:decimal", f, t},
      {"\"0.0000000000000000011\"^^xsd:decimal", "\"0.000000000000000001\"^^xsd:decimal", f, f},
      {"\"1234567890123456789\"^^xsd:integer", "\"1234567890123456789.0\"^^xsd:decimal", t, f},
      {"\"1.0\"^^xsd:integer", "\"1\"^^xsd:integer", e, e},
      {"\".\"^^xsd:decimal", "\"0\"^^xsd:decimal", e, e},
      {"\"1.2.3\"^^xsd:decimal", "\"1\"^^xsd:decimal", e, e},
      {"\"-\"^^xsd:integer", "\"0\"^^xsd:integer", e, e},
      {"\"300\"^^xsd:byte", "\"1\"^^xsd:integer", e, e},
      {"\"0.1\"^^xsd:decimal", "\"0.1\"^^xsd:float", t, f},
      {"\"0.1\"^^xsd:decimal", "\"0.1\"^^xsd:double", t, f},
      {"\"0.1\"^^xsd:float", "\"0.1\"^^xsd:double", f, f},
      {"\"NaN\"^^xsd:double", "\"NaN\"^^xsd:double", f, f},
      {"\"NaN\"^^xsd:double", "\"1\"^^xsd:integer", f, f},
      // Strings: simple and xsd:string are one type, ordered by code point; tagged literals
      // are equal when text and tag (in any case) agree and are never ordered.
      {"\"a\"", "\"a\"^^xsd:string", t, f},
      {"\"abc\"", "\"abd\"", f, t},
      {"\"\xEF\xBD\x81\"", "\"\xF0\x9F\x98\x80\"", f, t},
      {"\"a\"@en", "\"a\"@EN", t, e},
      {"\"a\"@en", "\"b\"@en", f, e},
      {"\"a\"@en", "\"a\"", f, e},
      {"\"a\"^^xsd:token", "\"a\"", t, f},
      // Values of different value spaces are unequal and unordered.
      {"\"1\"^^xsd:integer", "\"1\"", f, e},
      {"\"1\"^^xsd:integer", "\"true\"^^xsd:boolean", f, e},
      {"\"true\"^^xsd:boolean", "\"false\"^^xsd:boolean", f, f},
      {"\"false\"^^xsd:boolean", "\"1\"^^xsd:boolean", f, t},
      // Ill-typed and unknown literals: equal only as the same term, otherwise an error.
      {"\"x\"^^xsd:integer", "\"x\"^^xsd:integer", t, e},
      {"\"x\"^^xsd:integer", "\"y\"^^xsd:integer", e, e},
      {"\"x\"^^xsd:integer", "\"1\"^^xsd:integer", e, e},
      {"\"a\"^^<http://ex/t>", "\"a\"^^<http://ex/t>", t, e},
      {"\"a\"^^<http://ex/t>", "\"b\"^^<http://ex/t>", e, e},
      {"\"a\"^^<http://ex/t>", "\"a\"", e, e},
      // The binary types and xsd:anyURI have no operators: their literals compare as terms.
      {"\"0FA1\"^^xsd:hexBinary", "\"0FA1\"^^xsd:hexBinary", t, e},
      {"\"0FA1\"^^xsd:hexBinary", "\"0fa1\"^^xsd:hexBinary", e, e},
      {"\"AA==\"^^xsd:base64Binary", "\"AA==\"^^xsd:base64Binary", t, e},
      {"\"AA==\"^^xsd:base64Binary", "\"AA==\"^^xsd:hexBinary", e, e},
      {"\"http://ex/a\"^^xsd:anyURI", "\"http://ex/a\"^^xsd:anyURI", t, e},
      {"\"http://ex/a\"^^xsd:anyURI", "\"http://ex/a\"", e, e},
      {"\"http://ex/a\"^^xsd:anyURI", "<http://ex/a>", f, e},
      // IRIs and blank nodes: identity, never ordered.
      {"<http://ex/a>", "<http://ex/a>", t, e},
      {"<http://ex/a>", "<http://ex/b>", f, e},
      {"<http://ex/a>", "\"http://ex/a\"", f, e},
      {"_:a", "_:a", t, e},
      // Date/time values: on the time line with timezones, indeterminate ones are errors.
      {"\"2002-04-02T12:00:00-01:00\"^^xsd:dateTime", "\"2002-04-02T17:00:00+04:00\"^^xsd:dateTime",
       t, f},
      {"\"2002-04-02T12:00:00Z\"^^xsd:dateTime", "\"2002-04-02T12:00:00\"^^xsd:dateTime", e, e},
      {"\"2002-04-02T12:00:00Z\"^^xsd:dateTime", "\"2005-04-04T24:00:00\"^^xsd:dateTime", f, t},
      {"\"2002-04-02T12:00:00\"^^xsd:dateTime", "\"2002-04-02T13:00:00\"^^xsd:dateTime", f, t},
      {"\"2004-12-25Z\"^^xsd:date", "\"2004-12-26+10:00\"^^xsd:date", f, t},
      {"\"2004-12-25\"^^xsd:date", "\"2004-12-25T00:00:00\"^^xsd:dateTime", f, e},
      // Durations: equal parts are equal; months against days have no order.
      {"\"P1Y\"^^xsd:yearMonthDuration", "\"P12M\"^^xsd:yearMonthDuration", t, f},
      {"\"PT1H\"^^xsd:dayTimeDuration", "\"PT61M\"^^xsd:dayTimeDuration", f, t},
      {"\"P1M\"^^xsd:duration", "\"P30D\"^^xsd:duration", f, f},
  };
  // For the first row, "1"^^xsd:int against "1.0"^^xsd:decimal, the five calls expect = true in
  // both orders, != false, 1 < 1.0 false and 1.0 > 1 false.
  for (const auto& c : cases) {
    const auto expect = [&](Operator op, const std::string& x, const std::string& y,
                            const std::string& expected) {
      // The operator number and operands go only into the failure message, to tell the many
      // expansions apart.
      EXPECT_EQ(call(op, {x, y}), expected) << static_cast<int>(op) << " " << x << " " << y;
    };
    // Swaps t and f but keeps e, so a pair whose = fails must make != fail too rather than return
    // true.
    const auto negated = [&](const std::string& r) { return r == e ? e : r == t ? f : t; };
    expect(Equal, c.a, c.b, c.equal);
    expect(Equal, c.b, c.a, c.equal);
    expect(NotEqual, c.a, c.b, negated(c.equal));
    expect(Less, c.a, c.b, c.less);
    // > on swapped operands must match < on the row, including an error wherever < errors.
    expect(Greater, c.b, c.a, c.less);
  }
}

TEST(FunctionsComparison, NaNMakesEveryOrderFalse) {
  const std::string nan = "\"NaN\"^^xsd:float", one = "\"1\"^^xsd:integer";
  // NaN against a number gives false, never an error, for every order operator and in either
  // position.
  for (Operator op : {Less, Greater, LessOrEqual, GreaterOrEqual}) {
    EXPECT_EQ(call(op, {nan, one}), kFalse);
    EXPECT_EQ(call(op, {one, nan}), kFalse);
  }
  // 1 and 1.0 are equal after promotion, so <= is true even though < is false. These two lines
  // guard the non-strict operators on ordinary values.
  EXPECT_EQ(call(LessOrEqual, {one, "\"1.0\"^^xsd:decimal"}), kTrue);
  EXPECT_EQ(call(GreaterOrEqual, {"\"b\"", "\"a\""}), kTrue);
}

TEST(FunctionsComparison, EffectiveBooleanValue) {
  // nullopt means no effective boolean value, as for tagged literals, IRIs, blank nodes, unknown
  // datatypes and dates. Ill-formed or out-of-range numeric and boolean forms, such as
  // "300"^^xsd:unsignedByte and "TRUE"^^xsd:boolean, give false instead. Any non-empty simple or
  // xsd:string literal, even "false", is true.
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
      {"\"true\"^^xsd:boolean", true},
      {"\"1\"^^xsd:boolean", true},
      {"\"false\"^^xsd:boolean", false},
      {"\"TRUE\"^^xsd:boolean", false},
      {"\"0\"^^xsd:integer", false},
      {"\"-00\"^^xsd:integer", false},
      {"\"7\"^^xsd:unsignedByte", true},
      {"\"300\"^^xsd:unsignedByte", false},
      {"\"0.0\"^^xsd:decimal", false},
      {"\"0.01\"^^xsd:decimal", true},
      {"\"abc\"^^xsd:integer", false},
      {"\"NaN\"^^xsd:double", false},
      {"\"-0.0E0\"^^xsd:double", false},
      {"\"1e0\"^^xsd:float", true},
      {"\"1e\"^^xsd:float", false},
      {"\"\"", false},
      {"\"a\"", true},
      {"\"\"^^xsd:string", false},
      {"\"false\"", true},
      {"\"a\"@en", std::nullopt},
      {"<http://ex/a>", std::nullopt},
      {"_:b", std::nullopt},
      {"\"a\"^^<http://ex/t>", std::nullopt},
      {"\"2001-01-01\"^^xsd:date", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    // The text goes into the failure message so a failing row can be found.
    EXPECT_EQ(effective_boolean_value(term(text)), expected) << text;
  }
}

}  // namespace
}  // namespace query::testing
