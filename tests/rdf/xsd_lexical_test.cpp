/*
 * Tests the datatype name lookup and is_valid, which decides whether a text is a lexical form of a
 * datatype. is_valid checks the exact text and strips no whitespace, so a leading or trailing
 * space fails for integer, decimal, float, double, boolean and dateTime. Cases are tables fed to
 * expect_cases, which prints the type's local name and the quoted text on a mismatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rdf/xsd/datatype.hpp"
#include "rdf/xsd/lexical.hpp"

namespace rdf::xsd {
namespace {

// One lexical check: a datatype, a text, and whether is_valid should accept that text.
struct Case {
  Datatype datatype;
  std::string text;
  bool valid;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid(c.datatype, c.text), c.valid)
        << local_name(c.datatype) << " \"" << c.text << "\"";
  }
}

// Walks each enumerator value from 0 through AnyURI and checks that both its full IRI and its
// local name map back to it. Lookup is exact, so all of these are refused: a name with other
// capitals, the bare namespace with or without #, a longer name, a prefix of a real name, and a
// full IRI given to from_local_name.
TEST(XsdDatatype, IrisRoundTripAndUnknownNamesAreRefused) {
  for (int i = 0; i <= static_cast<int>(Datatype::AnyURI); ++i) {
    auto d = static_cast<Datatype>(i);
    EXPECT_EQ(from_iri(iri(d)), d) << iri(d);
    EXPECT_EQ(from_local_name(local_name(d)), d);
  }
  EXPECT_EQ(from_iri("http://www.w3.org/2001/XMLSchema#Integer"), std::nullopt);
  EXPECT_EQ(from_iri("http://example.org/integer"), std::nullopt);
  for (const char* text :
       {"", "http://www.w3.org/2001/XMLSchema#", "http://www.w3.org/2001/XMLSchema",
        "http://www.w3.org/2001/XMLSchema#nonNegativeIntegers",
        "http://www.w3.org/2001/XMLSchema#integ"}) {
    EXPECT_EQ(from_iri(text), std::nullopt) << text;
  }
  EXPECT_EQ(from_local_name("dateTimeStamp"), Datatype::DateTimeStamp);
  EXPECT_EQ(from_local_name("http://www.w3.org/2001/XMLSchema#integer"), std::nullopt);
}

// An integer form is an optional sign, then one or more ASCII digits, with leading zeros allowed.
// The bounded types then check the value: byte is -128 to 127, long is -2^63 to 2^63-1 and
// unsignedLong is 0 to 2^64-1. -0 is the value zero, so unsignedInt and nonPositiveInteger take it
// and negativeInteger does not. positiveInteger and negativeInteger accept digits past any machine
// width.
TEST(XsdLexical, IntegerTypesCheckFormAndRange) {
  expect_cases({
      {Datatype::Integer, "0", true},
      {Datatype::Integer, "+5", true},
      {Datatype::Integer, "-0", true},
      {Datatype::Integer, "0005", true},
      {Datatype::Integer, "123456789012345678901234567890", true},
      {Datatype::Integer, "", false},
      {Datatype::Integer, "+", false},
      {Datatype::Integer, "5 ", false},
      {Datatype::Integer, " 5", false},
      {Datatype::Integer, "1_000", false},
      {Datatype::Integer, "5.0", false},
      {Datatype::Integer, "+-5", false},
      {Datatype::Integer, "٣", false},  // only ASCII digits
      {Datatype::Byte, "127", true},
      {Datatype::Byte, "-128", true},
      {Datatype::Byte, "128", false},
      {Datatype::Byte, "-129", false},
      {Datatype::Short, "32767", true},
      {Datatype::Short, "-32769", false},
      {Datatype::Int, "+5", true},
      {Datatype::Int, "2147483647", true},
      {Datatype::Int, "2147483648", false},
      {Datatype::Int, "-2147483648", true},
      {Datatype::Long, "9223372036854775807", true},
      {Datatype::Long, "-9223372036854775808", true},
      {Datatype::Long, "9223372036854775808", false},
      {Datatype::Long, "-9223372036854775809", false},
      {Datatype::UnsignedLong, "18446744073709551615", true},
      {Datatype::UnsignedLong, "18446744073709551616", false},
      {Datatype::UnsignedLong, "-1", false},
      {Datatype::UnsignedInt, "-0", true},
      {Datatype::UnsignedInt, "4294967295", true},
      {Datatype::UnsignedInt, "4294967296", false},
      {Datatype::UnsignedShort, "65536", false},
      {Datatype::UnsignedByte, "255", true},
      {Datatype::UnsignedByte, "256", false},
      {Datatype::PositiveInteger, "0", false},
      {Datatype::PositiveInteger, "1", true},
      {Datatype::PositiveInteger, "99999999999999999999999", true},
      {Datatype::NonNegativeInteger, "0", true},
      {Datatype::NonNegativeInteger, "-1", false},
      {Datatype::NegativeInteger, "-1", true},
      {Datatype::NegativeInteger, "-0", false},
      {Datatype::NegativeInteger, "-99999999999999999999999", true},
      {Datatype::NonPositiveInteger, "-0", true},
      {Datatype::NonPositiveInteger, "1", false},
  });
}

// A decimal needs a digit on at least one side of the dot and may take a sign, but it has no
// exponent, no special values and no comma.
TEST(XsdLexical, DecimalAllowsBareDotsOnOneSide) {
  expect_cases({
      {Datatype::Decimal, "1.", true},
      {Datatype::Decimal, ".5", true},
      {Datatype::Decimal, "-.5", true},
      {Datatype::Decimal, "+1.50", true},
      {Datatype::Decimal, "12", true},
      {Datatype::Decimal, "0000.0000", true},
      {Datatype::Decimal, ".", false},
      {Datatype::Decimal, "", false},
      {Datatype::Decimal, "-", false},
      {Datatype::Decimal, "1.2.3", false},
      {Datatype::Decimal, "1e3", false},
      {Datatype::Decimal, "1,5", false},
      {Datatype::Decimal, " 1.5", false},
      {Datatype::Decimal, "INF", false},
  });
}

// Out-of-range magnitudes such as 1e400 and 1e-400 are valid forms. The only special spellings are
// INF, +INF, -INF and NaN in exactly that case, and NaN takes no sign. Hex floats, suffixes,
// fractional exponents and an exponent without digits are refused.
TEST(XsdLexical, FloatAndDoubleTakeOnlyTheSchemaSpecialValuesAndOutOfRangeMagnitudes) {
  std::vector<Case> cases;
  for (Datatype d : {Datatype::Float, Datatype::Double}) {
    for (std::string ok : {"INF", "-INF", "+INF", "NaN", "1e400", "-1e400", "1e-400", "1", "1.",
                           ".5", "-.5e-3", "1E+3", "0", "-0", "00012.5000"}) {
      cases.push_back({d, ok, true});
    }
    for (std::string bad : {"",    ".",    "e5",   "1e",     "1e+",      "0x1p3",     "1,5",
                            " 1",  "1 ",   "+-1",  "nan(1)", "infin",    "1.5f",      "1e5.5",
                            "--1", "IN F", "inf",  "Inf",    "Infinity", "-INFINITY", "-inf",
                            "nan", "NAN",  "-nan", "+NaN",   "-NaN",     "INF ",      "++INF"}) {
      cases.push_back({d, bad, false});
    }
  }
  expect_cases(cases);
}

// Only the four exact spellings count as booleans; 01 is refused even though its digits read as
// one.
TEST(XsdLexical, BooleanIsExact) {
  expect_cases({
      {Datatype::Boolean, "true", true},
      {Datatype::Boolean, "false", true},
      {Datatype::Boolean, "1", true},
      {Datatype::Boolean, "0", true},
      {Datatype::Boolean, "TRUE", false},
      {Datatype::Boolean, " true", false},
      {Datatype::Boolean, "True", false},
      {Datatype::Boolean, "", false},
      {Datatype::Boolean, "01", false},
  });
}

// hexBinary needs an even count of hex digits in either case, so the empty text is valid.
// normalizedString forbids tab, line feed and carriage return. token also forbids spaces at the
// edges and doubled spaces.
TEST(XsdLexical, BinaryAndStringTypes) {
  expect_cases({
      {Datatype::HexBinary, "", true},
      {Datatype::HexBinary, "0fA9", true},
      {Datatype::HexBinary, "0fA", false},
      {Datatype::HexBinary, "0g", false},
      {Datatype::NormalizedString, " a  b ", true},
      {Datatype::NormalizedString, "a\tb", false},
      {Datatype::NormalizedString, "a\nb", false},
      {Datatype::NormalizedString, "a\rb", false},
      {Datatype::Token, "a b", true},
      {Datatype::Token, "", true},
      {Datatype::Token, " a", false},
      {Datatype::Token, "a ", false},
      {Datatype::Token, "a  b", false},
      {Datatype::Token, "a\tb", false},
      {Datatype::Token, "\u00a0a", false},        // no-break space is Unicode White_Space
      {Datatype::Token, "a\u3000", false},        // ideographic space
      {Datatype::Token, "a\u00a0\u00a0b", true},  // only plain spaces count as adjacent
      {Datatype::Token, "\u00e9t\u00e9", true},
      // No rule: every text is accepted.
      {Datatype::String, "\t anything \n", true},
      {Datatype::Language, "not a language tag!", true},
      {Datatype::Base64Binary, "***", true},
      {Datatype::AnyURI, "a b", true},
      {Datatype::Name, "1", true},
      {Datatype::NMTOKEN, " ", true},
  });
}

// A day is checked against its month and leap year: 1900 is divisible by 100 but not by 400, so
// February 29 fails there, while 2000 and 2024 pass. 24:00:00 is allowed only with zero minutes,
// zero seconds and no fraction. A year has at least four digits, no leading zero beyond four and
// no plus sign. A fraction needs a digit after the dot, and the offset is Z or a signed hh:mm up
// to 14:00. --02-29 is a valid gMonthDay because leap years have that day.
TEST(XsdLexical, DateAndTimeTypes) {
  expect_cases({
      {Datatype::DateTime, "2024-02-29T12:30:00", true},
      {Datatype::DateTime, "2024-02-29T12:30:00Z", true},
      {Datatype::DateTime, "2024-02-29T12:30:00.123456789+05:30", true},
      {Datatype::DateTime, "-0044-03-15T12:00:00-14:00", true},
      {Datatype::DateTime, "0000-01-01T00:00:00", true},
      {Datatype::DateTime, "12024-01-01T00:00:00", true},
      {Datatype::DateTime, "2023-12-31T24:00:00", true},
      {Datatype::DateTime, "2023-02-29T12:00:00", false},
      {Datatype::DateTime, "1900-02-29T12:00:00", false},
      {Datatype::DateTime, "2000-02-29T12:00:00", true},
      {Datatype::DateTime, "2024-04-31T12:00:00", false},
      {Datatype::DateTime, "2024-13-01T12:00:00", false},
      {Datatype::DateTime, "2024-00-01T12:00:00", false},
      {Datatype::DateTime, "2024-01-00T12:00:00", false},
      {Datatype::DateTime, "2024-01-01T24:00:01", false},
      {Datatype::DateTime, "2024-01-01T24:00:00.5", false},
      {Datatype::DateTime, "2024-01-01T23:60:00", false},
      {Datatype::DateTime, "2024-01-01T23:59:60", false},
      {Datatype::DateTime, "2024-01-01T25:00:00", false},
      {Datatype::DateTime, "2024-01-01T1:00:00", false},
      {Datatype::DateTime, "2024-01-01T10:00", false},
      {Datatype::DateTime, "2024-01-01T10:00:00.", false},
      {Datatype::DateTime, "2024-01-01 10:00:00", false},
      {Datatype::DateTime, "2024-01-01", false},
      {Datatype::DateTime, "024-01-01T10:00:00", false},
      {Datatype::DateTime, "02024-01-01T10:00:00", false},
      {Datatype::DateTime, "+2024-01-01T10:00:00", false},
      {Datatype::DateTime, "2024-01-01T10:00:00+14:00", true},
      {Datatype::DateTime, "2024-01-01T10:00:00+14:01", false},
      {Datatype::DateTime, "2024-01-01T10:00:00+15:00", false},
      {Datatype::DateTime, "2024-01-01T10:00:00+05:60", false},
      {Datatype::DateTime, "2024-01-01T10:00:00+0530", false},
      {Datatype::DateTime, "2024-01-01T10:00:00z", false},
      {Datatype::DateTime, "2024-01-01T10:00:00Z ", false},
      {Datatype::DateTimeStamp, "2024-01-01T10:00:00", false},
      {Datatype::DateTimeStamp, "2024-01-01T10:00:00Z", true},
      {Datatype::DateTimeStamp, "2024-01-01T10:00:00-03:00", true},
      {Datatype::Date, "2024-01-01", true},
      {Datatype::Date, "2024-01-01Z", true},
      {Datatype::Date, "2024-01-01+01:00", true},
      {Datatype::Date, "2024-1-01", false},
      {Datatype::Date, "2024-01-01T00:00:00", false},
      {Datatype::Time, "23:59:59.999", true},
      {Datatype::Time, "24:00:00", true},
      {Datatype::Time, "00:00:00Z", true},
      {Datatype::Time, "12:00", false},
      {Datatype::Time, "T12:00:00", false},
      {Datatype::GYear, "2024", true},
      {Datatype::GYear, "-2024", true},
      {Datatype::GYear, "2024Z", true},
      {Datatype::GYear, "24", false},
      {Datatype::GYearMonth, "2024-02", true},
      {Datatype::GYearMonth, "2024-13", false},
      {Datatype::GMonth, "--02", true},
      {Datatype::GMonth, "--13", false},
      {Datatype::GMonth, "--02--", false},
      {Datatype::GMonthDay, "--02-29", true},
      {Datatype::GMonthDay, "--02-30", false},
      {Datatype::GMonthDay, "--04-31", false},
      {Datatype::GDay, "---31", true},
      {Datatype::GDay, "---32", false},
      {Datatype::GDay, "---01+01:00", true},
      {Datatype::GDay, "--01", false},
  });
}

// A duration is an optional minus and P, then Y, M and D in that order, then after T the parts H,
// M and S, each part at most once. At least one part must appear, and at least one after any T.
// Only seconds take a fraction, and it needs a digit after the dot. A year count too large to hold
// is refused. dayTimeDuration refuses year and month parts even when zero but allows PT1M, where M
// means minutes; yearMonthDuration refuses every day and time part.
TEST(XsdLexical, DurationTypes) {
  expect_cases({
      {Datatype::Duration, "P1Y2M3DT4H5M6.7S", true},
      {Datatype::Duration, "-P1Y", true},
      {Datatype::Duration, "PT0S", true},
      {Datatype::Duration, "P0D", true},
      {Datatype::Duration, "PT1.5S", true},
      {Datatype::Duration, "P1DT", false},
      {Datatype::Duration, "P", false},
      {Datatype::Duration, "PT", false},
      {Datatype::Duration, "-P", false},
      {Datatype::Duration, "+P1Y", false},
      {Datatype::Duration, "P1M1Y", false},
      {Datatype::Duration, "P1Y1Y", false},
      {Datatype::Duration, "P1.5Y", false},
      {Datatype::Duration, "PT1.S", false},
      {Datatype::Duration, "P1H", false},
      {Datatype::Duration, "1Y", false},
      {Datatype::Duration, "P-1Y", false},
      {Datatype::Duration, "P99999999999999999999Y", false},
      {Datatype::DayTimeDuration, "P1DT2H", true},
      {Datatype::DayTimeDuration, "PT36H", true},
      {Datatype::DayTimeDuration, "P1M", false},
      {Datatype::DayTimeDuration, "P0Y1D", false},
      {Datatype::DayTimeDuration, "PT1M", true},
      {Datatype::YearMonthDuration, "P1Y2M", true},
      {Datatype::YearMonthDuration, "-P14M", true},
      {Datatype::YearMonthDuration, "P1D", false},
      {Datatype::YearMonthDuration, "P1YT0S", false},
  });
}

}  // namespace
}  // namespace rdf::xsd
