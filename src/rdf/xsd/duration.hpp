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

  __int128 attoseconds() const {
    return static_cast<__int128>(static_cast<unsigned __int128>(attos_high_) << 64 | attos_low_);
  }
  void set_attoseconds(__int128 value) {
    attos_low_ = static_cast<std::uint64_t>(value);
    attos_high_ = static_cast<std::int64_t>(value >> 64);
  }

  friend bool operator==(const Duration& a, const Duration& b) {
    return a.months == b.months && a.attoseconds() == b.attoseconds();
  }

 private:
  // Two words rather than one __int128, whose 16-byte alignment would widen every Value.
  std::uint64_t attos_low_ = 0;
  std::int64_t attos_high_ = 0;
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
