/*
 * Tests the double and float formatting and parsing helpers, the cast rules between xsd datatypes,
 * and that canonical forms parse back to the same value. Most tests are tables of rows built
 * through v. cast_shown flattens each cast result into one "type form" string, so a single EXPECT
 * checks both the result type and its text, and a refused cast shows up as "error" in the same
 * table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rdf/xsd/cast.hpp"
#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/floating.hpp"
#include "rdf/xsd/value.hpp"
#include "xsd_support.hpp"

namespace rdf::xsd {
namespace {

Value v(Datatype d, std::string_view text) {
  return test_support::value_of(d, text);
}

// "type canonical-form" of a cast result, or "error".
std::string cast_shown(const Value& from, Datatype to) {
  // An empty cast result becomes "error"; otherwise the result's type name and its canonical text
  // are joined by one space, as integer 100 cast to byte gives "byte 100".
  auto result = cast(from, to);
  if (!result) return "error";
  return std::string(local_name(result->datatype)) + " " + canonical(*result);
}

// Every finite value in the canonical column has a mantissa with a fractional digit and an
// exponent. The string column is plain decimal from 0.000001 up to below 1000000 and scientific
// outside that range, as 0.000001 against 1e-7 and 123456.5 against 1e6 show.
TEST(XsdFloating, CanonicalAndStringForms) {
  struct Row {
    double value;
    std::string canonical, string;
  } rows[] = {
      {0.0, "0.0E0", "0"},
      {-0.0, "-0.0E0", "-0"},
      {1.0, "1.0E0", "1"},
      {150.0, "1.5E2", "150"},
      {0.1, "1.0E-1", "0.1"},
      {123456.5, "1.234565E5", "123456.5"},
      {1e6, "1.0E6", "1.0E6"},
      {0.000001, "1.0E-6", "0.000001"},
      {0.0000001, "1.0E-7", "1.0E-7"},
      {-2.5e300, "-2.5E300", "-2.5E300"},
      {4.9e-324, "5.0E-324", "5.0E-324"},  // the shortest form that reads back
      {INFINITY, "INF", "INF"},
      {-INFINITY, "-INF", "-INF"},
      {NAN, "NaN", "NaN"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(canonical_double(row.value), row.canonical) << row.canonical;
    EXPECT_EQ(double_to_string(row.value), row.string) << row.canonical;
  }
  // Float values print their own shortest digits, so 0.1f gives 1.0E-1 and not the longer digits
  // its widened double value would need.
  EXPECT_EQ(canonical_float(0.1f), "1.0E-1");
  EXPECT_EQ(float_to_string(0.1f), "0.1");
  EXPECT_EQ(canonical_float(3.4028235e38f), "3.4028235E38");
}

TEST(XsdFloating, ParsingIsExactAndSaturates) {
  EXPECT_EQ(parse_double("0.1"), 0.1);
  EXPECT_EQ(parse_double("1e400"), INFINITY);
  EXPECT_EQ(parse_double("-1e400"), -INFINITY);
  EXPECT_EQ(parse_double("1e-400"), 0.0);
  // EXPECT_EQ alone would pass on positive zero, since 0.0 == -0.0, so the sign bit is checked to
  // show that -1e-400 underflows to negative zero.
  EXPECT_TRUE(std::signbit(*parse_double("-1e-400")));
  EXPECT_EQ(parse_double("4.9e-324"), 4.9e-324);
  // Forty leading zeros and exponent 40 cancel to exactly 1, which checks that a long digit string
  // and its exponent combine without rounding.
  EXPECT_EQ(parse_double("0.0000000000000000000000000000000000000001e40"), 1.0);
  EXPECT_EQ(parse_float("1e39"), INFINITY);
  EXPECT_EQ(parse_float("3.4028235e38"), 3.4028235e38f);
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, so it rounds to the
  // even one, 16777216.
  EXPECT_EQ(parse_float("16777217"), 16777216.0f);
  EXPECT_TRUE(std::isnan(*parse_double("NaN")));
  EXPECT_EQ(parse_double("+INF"), INFINITY);
  EXPECT_EQ(parse_float("-INF"), -INFINITY);
}

// Casts to integer types truncate toward zero and then check the target range: -3.99 gives -3,
// -0.5 gives 0, which nonNegativeInteger accepts, and 300 fails for byte. NaN and infinities
// cannot become integer or decimal. 1e30 becomes the exact value of its nearest double, and float
// 0.1 becomes decimal 0.1 rather than its full binary expansion. Toward boolean, zero, -0 and NaN
// give false, and any other number, -INF included, gives true.
TEST(XsdCast, AmongNumbersAndBooleans) {
  struct Row {
    Value from;
    Datatype to;
    std::string expected;
  } rows[] = {
      {v(Datatype::Decimal, "-3.99"), Datatype::Integer, "integer -3"},
      {v(Datatype::Double, "2.9e0"), Datatype::Integer, "integer 2"},
      {v(Datatype::Double, "1e30"), Datatype::Integer, "integer 1000000000000000019884624838656"},
      {v(Datatype::Double, "NaN"), Datatype::Integer, "error"},
      {v(Datatype::Float, "-INF"), Datatype::Decimal, "error"},
      {v(Datatype::Double, "0.1"), Datatype::Decimal, "decimal 0.1"},
      {v(Datatype::Float, "0.1"), Datatype::Decimal, "decimal 0.1"},
      {v(Datatype::Double, "1.5e-7"), Datatype::Decimal, "decimal 0.00000015"},
      {v(Datatype::Double, "1e21"), Datatype::Decimal, "decimal 1000000000000000000000.0"},
      {v(Datatype::Integer, "300"), Datatype::Byte, "error"},
      {v(Datatype::Integer, "100"), Datatype::Byte, "byte 100"},
      {v(Datatype::Decimal, "-0.5"), Datatype::NonNegativeInteger, "nonNegativeInteger 0"},
      {v(Datatype::Integer, "123456789012345678901234567890"), Datatype::Double,
       "double 1.2345678901234568E29"},
      {v(Datatype::Integer, "16777217"), Datatype::Float, "float 1.6777216E7"},
      {v(Datatype::Decimal, "0.1"), Datatype::Float, "float 1.0E-1"},
      {v(Datatype::Double, "1e300"), Datatype::Float, "float INF"},
      {v(Datatype::Boolean, "true"), Datatype::Double, "double 1.0E0"},
      {v(Datatype::Boolean, "false"), Datatype::Decimal, "decimal 0.0"},
      {v(Datatype::Boolean, "1"), Datatype::Integer, "integer 1"},
      {v(Datatype::Integer, "0"), Datatype::Boolean, "boolean false"},
      {v(Datatype::Decimal, "0.001"), Datatype::Boolean, "boolean true"},
      {v(Datatype::Double, "NaN"), Datatype::Boolean, "boolean false"},
      {v(Datatype::Float, "-0"), Datatype::Boolean, "boolean false"},
      {v(Datatype::Double, "-INF"), Datatype::Boolean, "boolean true"},
      {v(Datatype::Integer, "1"), Datatype::DateTime, "error"},
      {v(Datatype::Boolean, "true"), Datatype::Duration, "error"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cast_shown(row.from, row.to), row.expected)
        << canonical(row.from) << " to " << local_name(row.to);
  }
}

// Casts from xsd:string strip surrounding whitespace and then need a valid lexical form of the
// target, so "4 2" and "1.0" fail for integer, "TRUE" fails for boolean and "1e3" fails for
// decimal. string keeps the text unchanged, normalizedString turns each tab or newline into one
// space without merging runs, and token and anyURI also collapse runs and trim.
TEST(XsdCast, FromAndToStrings) {
  struct Row {
    std::string text;
    Datatype to;
    std::string expected;
  } rows[] = {
      {" 42\n", Datatype::Integer, "integer 42"},
      {"4 2", Datatype::Integer, "error"},
      {"abc", Datatype::Integer, "error"},
      {"1.0", Datatype::Integer, "error"},
      {" true ", Datatype::Boolean, "boolean true"},
      {"TRUE", Datatype::Boolean, "error"},
      {"-INF", Datatype::Double, "double -INF"},
      {"1e3", Datatype::Decimal, "error"},
      {"\t2024-01-01T00:00:00Z", Datatype::DateTime, "dateTime 2024-01-01T00:00:00Z"},
      {"PT90M", Datatype::DayTimeDuration, "dayTimeDuration PT1H30M"},
      {" a  b ", Datatype::String, "string  a  b "},
      {" a \t\n b ", Datatype::Token, "token a b"},
      {"a\tb\n", Datatype::NormalizedString, "normalizedString a b "},
      {" http://example.org/a  b ", Datatype::AnyURI, "anyURI http://example.org/a b"},
      {" en-GB\n", Datatype::Language, "language en-GB"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cast_shown(v(Datatype::String, row.text), row.to), row.expected) << row.text;
  }

  // to_string and a cast to string must give the same text. For a whole decimal it differs from
  // the canonical form: 3.0 becomes "3" here, while canonical decimals keep ".0", as "decimal 0.0"
  // above shows.
  struct ToString {
    Value from;
    std::string expected;
  } to_strings[] = {
      {v(Datatype::Decimal, "3.0"), "3"},
      {v(Datatype::Decimal, "-0.50"), "-0.5"},
      {v(Datatype::Integer, "+007"), "7"},
      {v(Datatype::Double, "1e6"), "1.0E6"},
      {v(Datatype::Double, "12.5"), "12.5"},
      {v(Datatype::Float, "-0"), "-0"},
      {v(Datatype::Boolean, "1"), "true"},
      {v(Datatype::DateTime, "2024-01-01T10:00:00.500+00:00"), "2024-01-01T10:00:00.5Z"},
      {v(Datatype::Duration, "P12M"), "P1Y"},
      {v(Datatype::HexBinary, "0a"), "0a"},
  };
  for (const auto& row : to_strings) {
    EXPECT_EQ(to_string(row.from), row.expected);
    EXPECT_EQ(cast_shown(row.from, Datatype::String), "string " + row.expected);
  }
}

// Narrowing a dateTime keeps its -05:00 offset in the date, the time and each g-type. A dateTime
// without a timezone cannot become dateTimeStamp, and a date widens to midnight. Casts from time
// to dateTime, from gYear to date and from date to time all fail.
TEST(XsdCast, AmongDatesAndDurations) {
  Value date_time = v(Datatype::DateTime, "2024-02-29T13:45:10.25-05:00");
  Value date = v(Datatype::Date, "2024-02-29Z");
  Value local_date_time = v(Datatype::DateTime, "2024-02-29T13:45:10");
  struct Row {
    Value from;
    Datatype to;
    std::string expected;
  } rows[] = {
      {date_time, Datatype::Date, "date 2024-02-29-05:00"},
      {date_time, Datatype::Time, "time 13:45:10.25-05:00"},
      {date_time, Datatype::GYear, "gYear 2024-05:00"},
      {date_time, Datatype::GYearMonth, "gYearMonth 2024-02-05:00"},
      {date_time, Datatype::GMonth, "gMonth --02-05:00"},
      {date_time, Datatype::GMonthDay, "gMonthDay --02-29-05:00"},
      {date_time, Datatype::GDay, "gDay ---29-05:00"},
      {date_time, Datatype::DateTimeStamp, "dateTimeStamp 2024-02-29T13:45:10.25-05:00"},
      {local_date_time, Datatype::DateTimeStamp, "error"},
      {date, Datatype::DateTime, "dateTime 2024-02-29T00:00:00Z"},
      {date, Datatype::GMonthDay, "gMonthDay --02-29Z"},
      {date, Datatype::Time, "error"},
      {v(Datatype::Time, "10:00:00"), Datatype::DateTime, "error"},
      {v(Datatype::GYear, "2024"), Datatype::Date, "error"},
      {date, Datatype::Duration, "error"},
      {v(Datatype::Duration, "P1Y2M3DT4H"), Datatype::YearMonthDuration, "yearMonthDuration P1Y2M"},
      {v(Datatype::Duration, "P1Y2M3DT4H"), Datatype::DayTimeDuration, "dayTimeDuration P3DT4H"},
      {v(Datatype::Duration, "P1Y"), Datatype::DayTimeDuration, "dayTimeDuration PT0S"},
      {v(Datatype::DayTimeDuration, "PT1H"), Datatype::Duration, "duration PT1H"},
      {v(Datatype::Duration, "P1D"), Datatype::Integer, "error"},
  };
  // A general duration cast to dayTimeDuration or yearMonthDuration keeps only the matching
  // components, so P1Y becomes PT0S.
  for (const auto& row : rows) {
    EXPECT_EQ(cast_shown(row.from, row.to), row.expected)
        << canonical(row.from) << " to " << local_name(row.to);
  }
}

// Each text is parsed, printed canonically, then parsed and printed again; both prints must match
// and both values must compare equivalent. The rows sit at the edges: 30-digit numbers, the
// unsigned long maximum, float and double limits, 18 fractional digits of seconds, year -12345 and
// offset -13:59.
TEST(XsdCanonical, CanonicalFormsReadBackAsTheSameValue) {
  struct Row {
    Datatype type;
    std::string text;
  } rows[] = {
      {Datatype::Integer, "-000123456789012345678901234567890"},
      {Datatype::UnsignedLong, "18446744073709551615"},
      {Datatype::Decimal, "-.000100"},
      {Datatype::Decimal, "123456789012345678901234567890.5"},
      {Datatype::Float, "3.4028235e38"},
      {Datatype::Float, "1e-45"},
      {Datatype::Double, "-1.7976931348623157e308"},
      {Datatype::Double, "123456.789"},
      {Datatype::Double, "-INF"},
      {Datatype::Boolean, "0"},
      {Datatype::DateTime, "-12345-12-31T23:59:59.999999999999999999-13:59"},
      {Datatype::DateTime, "2024-02-28T24:00:00"},
      {Datatype::Time, "00:00:00.000001+14:00"},
      {Datatype::GYearMonth, "-0001-01"},
      {Datatype::GMonthDay, "--12-31Z"},
      {Datatype::Duration, "-P1234567Y13M400DT25H61M61.000000000000000001S"},
      {Datatype::DayTimeDuration, "PT100000000S"},
      {Datatype::YearMonthDuration, "P100M"},
  };
  for (const auto& row : rows) {
    Value first = v(row.type, row.text);
    std::string text = canonical(first);
    auto second = parse(row.type, text);
    // ASSERT ends the test before *second is read when the canonical text fails to parse.
    ASSERT_TRUE(second) << row.text << " gave " << text;
    EXPECT_EQ(canonical(*second), text) << row.text;
    EXPECT_EQ(compare(first, *second), std::partial_ordering::equivalent) << row.text;
  }
}

}  // namespace
}  // namespace rdf::xsd
