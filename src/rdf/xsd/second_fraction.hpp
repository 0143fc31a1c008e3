#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rdf::xsd {

// Fractions of a second, shared by the date/time and duration types, are kept in attoseconds:
// 18 decimal digits in a 64-bit word.
inline constexpr std::uint64_t kAttosPerSecond = 1'000'000'000'000'000'000ull;

// The attoseconds of the digits after a dot; digits past the 18th are dropped.
std::uint64_t attoseconds_of(std::string_view fraction_digits);

// Appends "." and the fraction's digits without trailing zeros; nothing for zero.
void append_fraction(std::string& out, std::uint64_t attoseconds);

}  // namespace rdf::xsd
