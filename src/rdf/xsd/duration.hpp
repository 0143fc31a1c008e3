#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/xsd/datatype.hpp"

namespace rdf::xsd {

// A duration as XML Schema values it: a signed count of months and a signed count of seconds,
// never of opposite signs. Seconds are kept in attoseconds (10^-18 s), so fractions keep 18
// digits; each part must fit 64 bits in its own unit (months, whole seconds).
struct Duration {
  Datatype type = Datatype::Duration;  // Duration, DayTimeDuration or YearMonthDuration
  std::int64_t months = 0;
  __int128 attoseconds = 0;

  friend bool operator==(const Duration& a, const Duration& b) {
    return a.months == b.months && a.attoseconds == b.attoseconds;
  }
};

// Parses the lexical form of xsd:duration, xsd:dayTimeDuration or xsd:yearMonthDuration.
std::optional<Duration> parse_duration(Datatype type, std::string_view text);

// The canonical form: zero fields left out, "PT0S" (or "P0M" for xsd:yearMonthDuration) for zero.
std::string canonical(const Duration& value);

// Durations with only months, or only seconds, on both sides are totally ordered; otherwise
// they are equal when both parts are, ordered when both parts agree, and unordered else.
std::partial_ordering compare(const Duration& a, const Duration& b);

}  // namespace rdf::xsd
