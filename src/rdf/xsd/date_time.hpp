#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/xsd/datatype.hpp"

namespace rdf::xsd {

// The seven-property value of the XSD date and time types: the fields a type has are set, the
// others keep their zero value; the timezone is an offset in minutes or absent. End-of-day times
// (24:00:00) are stored as midnight of the next day. Fractions of a second keep 18 digits.
struct DateTime {
  // The byte-sized fields come first so the value packs into 32 bytes.
  Datatype type = Datatype::DateTime;  // DateTime, Date, Time or one of the g* types
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::optional<std::int16_t> timezone;  // minutes east of UTC
  std::int64_t year = 0;
  std::uint64_t attoseconds = 0;  // the fraction of the second, in units of 10^-18 s

  bool has_year() const;
  bool has_month() const;
  bool has_day() const;
  bool has_time() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses the lexical form of one date/time datatype (xsd:dateTimeStamp is read as xsd:dateTime
// and must carry a timezone). None when the text is not in the type's lexical space.
std::optional<DateTime> parse_date_time(Datatype type, std::string_view text);

// The canonical lexical form of the value's own type.
std::string canonical(const DateTime& value);

// The order of XML Schema 1.1: values with timezones compare on the time line; two values
// without compare as if both had the same one; when only one has a timezone, the other is taken
// at every offset from -14:00 to +14:00 and the result is unordered unless all agree. Values of
// different types are unordered.
std::partial_ordering compare(const DateTime& a, const DateTime& b);

// Days in a month of the proleptic Gregorian calendar (year 0 is a leap year).
int days_in_month(std::int64_t year, int month);
// Days from 1970-01-01 to a proleptic Gregorian date, for years of any 64-bit size.
__int128 days_from_civil(__int128 year, int month, int day);

}  // namespace rdf::xsd
