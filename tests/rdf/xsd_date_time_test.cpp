/*
 * Tests the canonical printing and the ordering of xsd date, time and duration values, each built
 * from text through v. compare yields a partial_ordering, where unordered means two values of one
 * type cannot be placed. It yields an empty result when the two types are not comparable at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/date_time.hpp"
#include "rdf/xsd/duration.hpp"
#include "rdf/xsd/value.hpp"
#include "xsd_support.hpp"

namespace rdf::xsd {
namespace {

using std::partial_ordering;

Value v(Datatype d, std::string_view text) {
  return test_support::value_of(d, text);
}

// Canonical printing writes +00:00 and -00:00 as Z and drops trailing zeros and an all-zero
// fraction from the seconds. It rolls 24:00:00 over to 00:00:00 of the next day and writes year
// -0000 as 0000. Fractions past 18 digits are cut, not rounded: 1234567890123456789 ends as
// ...678, where rounding would give ...679.
TEST(XsdDateTime, CanonicalForms) {
  struct Row {
    Datatype type;
    std::string text, canonical;
  } rows[] = {
      {Datatype::DateTime, "2024-02-29T12:30:05.1200+00:00", "2024-02-29T12:30:05.12Z"},
      {Datatype::DateTime, "2024-02-29T12:30:05.000-00:00", "2024-02-29T12:30:05Z"},
      {Datatype::DateTime, "2024-02-29T12:30:05+05:30", "2024-02-29T12:30:05+05:30"},
      {Datatype::DateTime, "2023-12-31T24:00:00-01:00", "2024-01-01T00:00:00-01:00"},
      {Datatype::DateTime, "2024-02-28T24:00:00", "2024-02-29T00:00:00"},
      {Datatype::DateTime, "-0001-01-01T00:00:00", "-0001-01-01T00:00:00"},
      {Datatype::DateTime, "-0000-01-01T00:00:00", "0000-01-01T00:00:00"},
      {Datatype::DateTime, "123456-01-01T00:00:00", "123456-01-01T00:00:00"},
      {Datatype::DateTime, "2024-01-01T00:00:00.1234567890123456789",
       "2024-01-01T00:00:00.123456789012345678"},
      {Datatype::DateTimeStamp, "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z"},
      {Datatype::Time, "24:00:00Z", "00:00:00Z"},
      {Datatype::Time, "13:20:00.5", "13:20:00.5"},
      {Datatype::Date, "2024-03-01-14:00", "2024-03-01-14:00"},
      {Datatype::GYear, "0999", "0999"},
      {Datatype::GYearMonth, "2024-02Z", "2024-02Z"},
      {Datatype::GMonth, "--02", "--02"},
      {Datatype::GMonthDay, "--02-29+01:00", "--02-29+01:00"},
      {Datatype::GDay, "---07", "---07"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(canonical(v(row.type, row.text)), row.canonical) << row.text;
  }
}

// The one-sided rows work out as follows. 12:00Z against 01:59:59 local on the next day is
// 13h59m59s apart, inside the fourteen-hour band, so it is unordered. 02:00:01 is 14h0m1s later,
// so it is less, and 21:59:59 on the day before is 14h0m1s earlier, so it is greater.
TEST(XsdDateTime, ComparisonFollowsTimezones) {
  struct Row {
    Datatype type;
    std::string a, b;
    partial_ordering expected;
  } rows[] = {
      // Both with timezones: the time line decides.
      {Datatype::DateTime, "2024-01-01T12:00:00Z", "2024-01-01T13:00:00+01:00",
       partial_ordering::equivalent},
      {Datatype::DateTime, "2024-01-01T12:00:00Z", "2024-01-01T12:00:00+01:00",
       partial_ordering::greater},
      {Datatype::DateTime, "2024-01-01T00:30:00+01:00", "2023-12-31T23:45:00Z",
       partial_ordering::less},
      {Datatype::DateTime, "2024-01-01T00:00:00.000000001Z", "2024-01-01T00:00:00Z",
       partial_ordering::greater},
      {Datatype::DateTime, "2023-12-31T24:00:00Z", "2024-01-01T00:00:00Z",
       partial_ordering::equivalent},
      // Neither with a timezone: local readings compare directly.
      {Datatype::DateTime, "2024-01-01T12:00:00", "2024-01-01T12:00:01", partial_ordering::less},
      {Datatype::DateTime, "2024-01-01T12:00:00", "2024-01-01T12:00:00.0",
       partial_ordering::equivalent},
      // One side without a timezone: ordered only beyond fourteen hours either way.
      {Datatype::DateTime, "2024-01-01T12:00:00", "2024-01-01T12:00:00Z",
       partial_ordering::unordered},
      {Datatype::DateTime, "2024-01-01T12:00:00Z", "2024-01-02T01:59:59",
       partial_ordering::unordered},
      {Datatype::DateTime, "2024-01-01T12:00:00Z", "2024-01-02T02:00:01", partial_ordering::less},
      {Datatype::DateTime, "2024-01-02T02:00:01", "2024-01-01T12:00:00Z",
       partial_ordering::greater},
      {Datatype::DateTime, "2024-01-01T12:00:00Z", "2023-12-31T21:59:59",
       partial_ordering::greater},
      {Datatype::DateTime, "2023-12-31T21:59:59", "2024-01-01T12:00:00Z", partial_ordering::less},
      // Years before the common era and far-off years.
      {Datatype::DateTime, "-0001-12-31T23:59:59Z", "0000-01-01T00:00:00Z", partial_ordering::less},
      {Datatype::DateTime, "99999999999-01-01T00:00:00Z", "-99999999999-01-01T00:00:00Z",
       partial_ordering::greater},
      {Datatype::Date, "2024-01-01", "2024-01-02", partial_ordering::less},
      {Datatype::Date, "2024-01-01+13:00", "2023-12-31-10:00", partial_ordering::greater},
      {Datatype::Date, "2024-01-01", "2024-01-01Z", partial_ordering::unordered},
      {Datatype::Time, "23:00:00-02:00", "00:30:00Z", partial_ordering::greater},
      {Datatype::Time, "24:00:00", "00:00:00", partial_ordering::equivalent},
      {Datatype::GYear, "2023", "2024", partial_ordering::less},
      {Datatype::GYear, "-2024", "-2023", partial_ordering::less},
      {Datatype::GYearMonth, "2024-02", "2024-03", partial_ordering::less},
      {Datatype::GMonth, "--12", "--01", partial_ordering::greater},
      {Datatype::GMonthDay, "--02-29", "--03-01", partial_ordering::less},
      {Datatype::GDay, "---31", "---01", partial_ordering::greater},
      {Datatype::GDay, "---01Z", "---01+01:00", partial_ordering::greater},
  };
  // Both sides use the row's datatype. Dates and g-types follow the same timezone rule:
  // 2024-01-01+13:00 starts at 11:00Z on Dec 31 and 2023-12-31-10:00 starts at 10:00Z, so it is
  // greater. 23:00:00-02:00 is 01:00Z, later than 00:30Z. ---01+01:00 starts at 23:00Z the day
  // before, so ---01Z is greater.
  for (const auto& row : rows) {
    Value a = v(row.type, row.a);
    Value b = v(row.type, row.b);
    EXPECT_EQ(compare(a, b), row.expected) << row.a << " vs " << row.b;
  }
}

// dateTimeStamp and dateTime compare by instant across types, while gYear against gYearMonth gives
// an empty result, which differs from partial_ordering::unordered.
TEST(XsdDateTime, DateTimeStampComparesWithDateTimeButOtherTypesDoNot) {
  EXPECT_EQ(compare(v(Datatype::DateTimeStamp, "2024-01-01T00:00:00Z"),
                    v(Datatype::DateTime, "2024-01-01T01:00:00+01:00")),
            partial_ordering::equivalent);
  EXPECT_EQ(compare(v(Datatype::GYear, "2024"), v(Datatype::GYearMonth, "2024-01")), std::nullopt);
}

// Canonical durations carry months into years and seconds into minutes, hours and days: P14M gives
// P1Y2M and PT36H gives P1DT12H. A zero duration loses its minus sign. Zero is written PT0S for
// duration but P0M for yearMonthDuration.
TEST(XsdDuration, CanonicalForms) {
  struct Row {
    Datatype type;
    std::string text, canonical;
  } rows[] = {
      {Datatype::Duration, "P1Y2M3DT4H5M6.7S", "P1Y2M3DT4H5M6.7S"},
      {Datatype::Duration, "P14M", "P1Y2M"},
      {Datatype::Duration, "PT36H", "P1DT12H"},
      {Datatype::Duration, "PT3600.000S", "PT1H"},
      {Datatype::Duration, "-P0D", "PT0S"},
      {Datatype::Duration, "-PT0.5S", "-PT0.5S"},
      {Datatype::Duration, "P0Y0M0DT0H0M0.0S", "PT0S"},
      {Datatype::DayTimeDuration, "P2DT90M", "P2DT1H30M"},
      {Datatype::YearMonthDuration, "P0Y", "P0M"},
      {Datatype::YearMonthDuration, "-P25M", "-P2Y1M"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(canonical(v(row.type, row.text)), row.canonical) << row.text;
  }
}

// Mixed month and day values are ordered only when every month or year length gives the same
// answer. A month is 28 to 31 days, so P1M is greater than P27D, unordered against P30D and P31D,
// and less than P32D. A year is 365 or 366 days, so P1Y is unordered against P365D and less than
// P367D, and P2Y is less than P1Y400D.
TEST(XsdDuration, Comparison) {
  struct Row {
    std::string a, b;
    partial_ordering expected;
  } rows[] = {
      {"P1Y", "P12M", partial_ordering::equivalent},
      {"P1Y", "P13M", partial_ordering::less},
      {"PT24H", "P1D", partial_ordering::equivalent},
      {"-PT1S", "PT0S", partial_ordering::less},
      {"PT0.001S", "PT0.0001S", partial_ordering::greater},
      {"P1M", "P30D", partial_ordering::unordered},
      {"P1Y1D", "P1Y", partial_ordering::greater},
      {"P1Y1D", "P2Y", partial_ordering::less},
      {"P1M", "P27D", partial_ordering::greater},
      {"P1M", "P31D", partial_ordering::unordered},
      {"P1M", "P32D", partial_ordering::less},
      {"P1Y", "P365D", partial_ordering::unordered},
      {"P1Y", "P367D", partial_ordering::less},
      {"-P1M", "-P27D", partial_ordering::less},
      {"P2Y", "P1Y400D", partial_ordering::less},
      {"P2Y", "P1Y365D", partial_ordering::unordered},  // same instants, different values
      {"P0D", "P0M", partial_ordering::equivalent},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(compare(v(Datatype::Duration, row.a), v(Datatype::Duration, row.b)), row.expected)
        << row.a << " vs " << row.b;
  }
}

}  // namespace
}  // namespace rdf::xsd
