/*
 * Checks the xsd numeric layer through its public functions: parsing and printing Integer and
 * Decimal at any size, arithmetic that promotes operands through integer, decimal, float and
 * double, and ordering through compare across numeric and other datatype families. The small
 * helpers build Values from lexical forms, and shown turns an arithmetic result into one string,
 * so each table row states the expected datatype and value together. Table-driven tests attach the
 * row's inputs to every failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/numeric.hpp"
#include "rdf/xsd/value.hpp"
#include "xsd_support.hpp"

namespace rdf::xsd {
namespace {

// Every table Value comes through here, so a lexical form the parser rejects records a non-fatal
// failure in the current test, which then goes on with a default Value.
Value v(Datatype d, std::string_view text) {
  return test_support::value_of(d, text);
}
Value integer(std::string_view t) {
  return v(Datatype::Integer, t);
}
Value decimal(std::string_view t) {
  return v(Datatype::Decimal, t);
}
// The trailing underscores on float_ and double_ are needed because float and double are keywords.
Value float_(std::string_view t) {
  return v(Datatype::Float, t);
}
Value double_(std::string_view t) {
  return v(Datatype::Double, t);
}

// An error prints as its enum's integer, giving strings such as "error 1". A value prints as the
// datatype's local name, a space and its canonical form, as in "integer 9".
std::string shown(const std::expected<Value, ArithmeticError>& r) {
  if (!r) return "error " + std::to_string(static_cast<int>(r.error()));
  return std::string(local_name(r->datatype)) + " " + canonical(*r);
}

// Inputs at INT64_MAX and INT64_MIN, one past each, and a 39-digit number must all print back
// exactly as parsed, whether or not they fit in int64.
TEST(XsdInteger, ParsesAndPrintsPastSixtyFourBits) {
  for (std::string text :
       {"0", "-1", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
        "-9223372036854775809", "123456789012345678901234567890123456789"}) {
    auto i = Integer::parse(text);
    ASSERT_TRUE(i) << text;
    EXPECT_EQ(i->to_string(), text);
  }
  // A leading plus sign and leading zeros are dropped, and negative zero prints with no sign.
  EXPECT_EQ(Integer::parse("+007")->to_string(), "7");
  EXPECT_EQ(Integer::parse("-0")->to_string(), "0");
  // fits_int64 switches exactly between 9223372036854775807 and 9223372036854775808.
  EXPECT_TRUE(Integer::parse("9223372036854775807")->fits_int64());
  EXPECT_FALSE(Integer::parse("9223372036854775808")->fits_int64());
  // A big result that shrinks back is small again, so equality stays exact.
  Integer big = *Integer::parse("9223372036854775808");
  EXPECT_EQ(big - Integer(1), Integer(INT64_MAX));
  EXPECT_TRUE((big - Integer(1)).fits_int64());
}

// The canonical form always has a decimal point and at least one fractional digit. The plain form
// drops ".0" from integral values, so "100" gives "100.0" and "100". A missing integer part
// becomes 0, extra zeros go, and -0.0 loses its sign.
TEST(XsdDecimal, ParsesExactlyAndPrintsCanonically) {
  struct Row {
    std::string text, canonical, plain;
  } rows[] = {
      {"1.", "1.0", "1"},
      {".5", "0.5", "0.5"},
      {"-.5", "-0.5", "-0.5"},
      {"+001.2300", "1.23", "1.23"},
      {"-0.0", "0.0", "0"},
      {"100", "100.0", "100"},
      {"0.000000000000000000000000000001", "0.000000000000000000000000000001",
       "0.000000000000000000000000000001"},
      {"-123456789012345678901234567890.123456789", "-123456789012345678901234567890.123456789",
       "-123456789012345678901234567890.123456789"},
  };
  for (const auto& row : rows) {
    auto d = Decimal::parse(row.text);
    ASSERT_TRUE(d) << row.text;
    EXPECT_EQ(d->canonical(), row.canonical) << row.text;
    EXPECT_EQ(d->to_plain_string(), row.plain) << row.text;
  }
  // Equality compares values, not spellings.
  EXPECT_EQ(*Decimal::parse("1.50"), *Decimal::parse("1.5"));
}

// Each row lists a, b and the expected shown() of a+b, a-b, a*b and a/b. Integer-derived types
// such as byte and short give integer for +, - and *, but division gives decimal (7/2 is 3.5).
// Decimal with integer gives decimal, any float operand gives float, and double wins over
// everything. Results past int64, such as INT64_MAX+1 or 4294967296² = 18446744073709551616, stay
// exact integers.
TEST(XsdArithmetic, PromotesAcrossTheNumericTower) {
  // Quotients that never end are cut off and rounded, so 2/3 ends in 7. Float 0.1 is widened
  // exactly before mixing with a double, which gives 2.0000000149011612E-1. Dividing a double or
  // float by zero gives INF, -INF or NaN. Dividing an integer or decimal by zero is an error, and
  // so is any string or boolean operand.
  struct Row {
    Value a, b;
    std::string sum, difference, product, quotient;
  } rows[] = {
      {integer("7"), integer("2"), "integer 9", "integer 5", "integer 14", "decimal 3.5"},
      {v(Datatype::Byte, "100"), v(Datatype::Short, "100"), "integer 200", "integer 0",
       "integer 10000", "decimal 1.0"},
      {integer("1"), integer("3"), "integer 4", "integer -2", "integer 3",
       "decimal 0.33333333333333333333"},
      {integer("2"), integer("3"), "integer 5", "integer -1", "integer 6",
       "decimal 0.66666666666666666667"},
      {integer("9223372036854775807"), integer("1"), "integer 9223372036854775808",
       "integer 9223372036854775806", "integer 9223372036854775807",
       "decimal 9223372036854775807.0"},
      {integer("-9223372036854775808"), integer("-1"), "integer -9223372036854775809",
       "integer -9223372036854775807", "integer 9223372036854775808",
       "decimal 9223372036854775808.0"},
      {integer("4294967296"), integer("4294967296"), "integer 8589934592", "integer 0",
       "integer 18446744073709551616", "decimal 1.0"},
      {decimal("0.1"), decimal("0.2"), "decimal 0.3", "decimal -0.1", "decimal 0.02",
       "decimal 0.5"},
      {decimal("1234567890.0987654321"), integer("10"), "decimal 1234567900.0987654321",
       "decimal 1234567880.0987654321", "decimal 12345678900.987654321",
       "decimal 123456789.00987654321"},
      {decimal("0.000000000000000000001"), decimal("3"), "decimal 3.000000000000000000001",
       "decimal -2.999999999999999999999", "decimal 0.000000000000000000003",
       "decimal 0.00000000000000000000033333333333333333333"},
      {integer("1"), float_("0.5"), "float 1.5E0", "float 5.0E-1", "float 5.0E-1", "float 2.0E0"},
      {float_("0.1"), double_("0.1"), "double 2.0000000149011612E-1",
       "double 1.4901161138336505E-9", "double 1.0000000149011612E-2",
       "double 1.0000000149011612E0"},
      {decimal("0.1"), double_("0.2"), "double 3.0000000000000004E-1", "double -1.0E-1",
       "double 2.0000000000000004E-2", "double 5.0E-1"},
      {double_("1"), integer("0"), "double 1.0E0", "double 1.0E0", "double 0.0E0", "double INF"},
      {double_("-1"), decimal("0"), "double -1.0E0", "double -1.0E0", "double -0.0E0",
       "double -INF"},
      {float_("0"), integer("0"), "float 0.0E0", "float 0.0E0", "float 0.0E0", "float NaN"},
      {double_("NaN"), integer("1"), "double NaN", "double NaN", "double NaN", "double NaN"},
      {double_("INF"), double_("INF"), "double INF", "double NaN", "double INF", "double NaN"},
      {integer("5"), integer("0"), "integer 5", "integer 5", "integer 0", "error 1"},
      {decimal("5.5"), integer("0"), "decimal 5.5", "decimal 5.5", "decimal 0.0", "error 1"},
      {integer("1"), v(Datatype::String, "1"), "error 0", "error 0", "error 0", "error 0"},
      {v(Datatype::Boolean, "true"), integer("1"), "error 0", "error 0", "error 0", "error 0"},
  };
  for (const auto& row : rows) {
    // The label names both operands, so a failing row can be found among the four checks.
    std::string label = canonical(row.a) + " ? " + canonical(row.b);
    EXPECT_EQ(shown(add(row.a, row.b)), row.sum) << label;
    EXPECT_EQ(shown(subtract(row.a, row.b)), row.difference) << label;
    EXPECT_EQ(shown(multiply(row.a, row.b)), row.product) << label;
    EXPECT_EQ(shown(divide(row.a, row.b)), row.quotient) << label;
  }
}

// Operands of 30 digits are checked to the last digit. Negating INT64_MIN has to leave the int64
// range. Negating unsignedByte 5 gives plain integer -5, and boolean has no negation.
TEST(XsdArithmetic, BigIntegersStayExact) {
  Value a = integer("123456789012345678901234567890");
  Value b = integer("987654321098765432109876543210");
  EXPECT_EQ(shown(multiply(a, b)),
            "integer 121932631137021795226185032733622923332237463801111263526900");
  EXPECT_EQ(shown(subtract(a, b)), "integer -864197532086419753208641975320");
  EXPECT_EQ(shown(divide(b, a)), "decimal 8.00000007290000066339");
  EXPECT_EQ(shown(negate(integer("-9223372036854775808"))), "integer 9223372036854775808");
  EXPECT_EQ(shown(negate(decimal("1.5"))), "decimal -1.5");
  EXPECT_EQ(shown(negate(v(Datatype::UnsignedByte, "5"))), "integer -5");
  EXPECT_EQ(shown(negate(v(Datatype::Boolean, "1"))), "error 0");
}

TEST(XsdArithmetic, LongDecimalsNormaliseInOnePass) {
  // x / x is 1 with as many trailing zeros as x has digits; they must not be removed one by one.
  std::string digits = "1." + std::string(200000, '0') + "1";
  Value x = decimal(digits);
  EXPECT_EQ(shown(divide(x, x)), "decimal 1.0");
  EXPECT_EQ(shown(subtract(x, x)), "decimal 0.0");
  // A carry into the integer part must still come out in canonical form, 1.0.
  EXPECT_EQ(shown(add(decimal("0.5"), decimal("0.5"))), "decimal 1.0");
}

// big is 10^5000, so its square 10^10000 still succeeds, but squaring that again fails and shows
// "error 2". The decimal 10^-9001 squared fails the same way, while doubles just overflow to INF.
TEST(XsdArithmetic, ExactResultsPastTheSupportedRangeOverflow) {
  Value big = integer("1" + std::string(5000, '0'));
  auto squared = multiply(big, big);
  ASSERT_TRUE(squared);
  EXPECT_EQ(shown(multiply(*squared, *squared)), "error 2");
  Value tiny = decimal("0." + std::string(9000, '0') + "1");
  EXPECT_EQ(shown(multiply(tiny, tiny)), "error 2");
  EXPECT_EQ(shown(multiply(double_("1e300"), double_("1e300"))), "double INF");
}

// Numbers are ordered by value after the same promotion that arithmetic uses. Decimal 0.1 is
// rounded to float, so it equals float 0.1. Float 0.1 widened to double is above double 0.1. The
// integer 9007199254740993 rounds to 2^53 as a double, so it equals 9007199254740992. NaN is
// unordered against anything.
TEST(XsdCompare, NumbersCompareByValueAfterPromotion) {
  using std::partial_ordering;
  struct Row {
    Value a, b;
    partial_ordering expected;
  } rows[] = {
      {integer("5"), decimal("5.0"), partial_ordering::equivalent},
      {integer("5"), decimal("5.000000000000000000001"), partial_ordering::less},
      {v(Datatype::Byte, "-1"), v(Datatype::UnsignedLong, "18446744073709551615"),
       partial_ordering::less},
      {integer("100000000000000000000000"), integer("99999999999999999999999"),
       partial_ordering::greater},
      {integer("-100000000000000000000000"), integer("1"), partial_ordering::less},
      {decimal("0.30000000000000000001"), decimal("0.3"), partial_ordering::greater},
      {decimal("-0.5"), decimal("-0.49"), partial_ordering::less},
      {decimal("0.1"), float_("0.1"), partial_ordering::equivalent},  // decimal becomes float
      {float_("0.1"), double_("0.1"), partial_ordering::greater},     // float widened exactly
      {double_("1e308"), float_("INF"), partial_ordering::less},
      {double_("NaN"), double_("NaN"), partial_ordering::unordered},
      {double_("NaN"), integer("1"), partial_ordering::unordered},
      {double_("-0"), integer("0"), partial_ordering::equivalent},
      {integer("9007199254740993"), double_("9007199254740992"), partial_ordering::equivalent},
      // An integer past the double range becomes an infinity when promoted.
      {double_("-INF"), integer("-" + std::string(400, '9')), partial_ordering::equivalent},
  };
  for (const auto& row : rows) {
    auto result = compare(row.a, row.b);
    // compare gives an optional ordering; every pair here must be comparable, and only pairs from
    // different families come back empty.
    ASSERT_TRUE(result) << canonical(row.a) << " vs " << canonical(row.b);
    EXPECT_EQ(*result, row.expected) << canonical(row.a) << " vs " << canonical(row.b);
  }
}

// Boolean forms "1" and "true" are equal, and false is below true. String-derived types compare by
// content, and é (U+00E9) sorts after z, as in code point order. Pairs from different families
// give nullopt, as do date against dateTime and hexBinary even when the values are equal.
// Durations compare by length, so PT1H equals PT60M.
TEST(XsdCompare, OtherFamiliesAndIncomparablePairs) {
  using std::partial_ordering;
  EXPECT_EQ(compare(v(Datatype::Boolean, "false"), v(Datatype::Boolean, "1")),
            partial_ordering::less);
  EXPECT_EQ(compare(v(Datatype::Boolean, "true"), v(Datatype::Boolean, "1")),
            partial_ordering::equivalent);
  EXPECT_EQ(compare(v(Datatype::String, "abc"), v(Datatype::Token, "abd")), partial_ordering::less);
  EXPECT_EQ(compare(v(Datatype::String, "\u00e9"), v(Datatype::String, "z")),
            partial_ordering::greater);
  EXPECT_EQ(compare(v(Datatype::String, "10"), integer("9")), std::nullopt);
  EXPECT_EQ(compare(v(Datatype::Boolean, "true"), integer("1")), std::nullopt);
  EXPECT_EQ(compare(v(Datatype::Date, "2024-01-01"), v(Datatype::DateTime, "2024-01-01T00:00:00")),
            std::nullopt);
  EXPECT_EQ(compare(v(Datatype::HexBinary, "00"), v(Datatype::HexBinary, "00")), std::nullopt);
  EXPECT_EQ(compare(v(Datatype::DayTimeDuration, "PT1H"), v(Datatype::Duration, "PT60M")),
            partial_ordering::equivalent);
}

}  // namespace
}  // namespace rdf::xsd
