#pragma once

#include <compare>
#include <optional>

#include "rdf/xsd/value.hpp"

namespace rdf::xsd {

// Compares two values the way SPARQL's operators do: numbers after promotion, booleans (false
// before true), strings of the string family by code point, date/time values of the same type,
// durations. Unordered means the comparison is defined but has no answer (NaN, a date/time
// comparison that a missing timezone leaves open, durations of months against days); none means
// the two values cannot be compared at all.
std::optional<std::partial_ordering> compare(const Value& a, const Value& b);

}  // namespace rdf::xsd
