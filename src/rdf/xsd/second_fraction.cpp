/*
 * Converts between the digits after a seconds dot and a count of attoseconds, in both directions.
 */
#include "rdf/xsd/second_fraction.hpp"

namespace rdf::xsd {
namespace {

constexpr std::size_t kFractionDigits = 18;

}  // namespace

std::uint64_t attoseconds_of(std::string_view fraction_digits) {
  std::uint64_t attos = 0;
  std::uint64_t scale = kAttosPerSecond;
  // Each digit is worth a tenth of the one before: "25" gives 2·10^17 + 5·10^16.
  for (std::size_t i = 0; i < fraction_digits.size() && i < kFractionDigits; ++i) {
    scale /= 10;
    attos += static_cast<std::uint64_t>(fraction_digits[i] - '0') * scale;
  }
  return attos;
}

void append_fraction(std::string& out, std::uint64_t attoseconds) {
  // Zero would have every padded digit stripped, leaving back() on an empty string.
  if (attoseconds == 0) return;
  std::string digits = std::to_string(attoseconds);
  digits.insert(0, kFractionDigits - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  out.push_back('.');
  out += digits;
}

}  // namespace rdf::xsd
