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

// The order of XML Schema: a duration is less than another when it is so added to each of the
// four reference instants 1696-09-01, 1697-02-01, 1903-03-01 and 1903-07-01; when the four
// disagree the two are unordered (P1M against P30D). Equality needs equal months and seconds.
std::partial_ordering compare(const Duration& a, const Duration& b);

}  // namespace rdf::xsd
