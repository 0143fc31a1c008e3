#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/xsd/integer.hpp"

namespace rdf::xsd {

// An exact decimal: unscaled × 10^-scale. Kept normalised (no trailing zero digit while the scale
// is positive), so equal values have equal fields.
class Decimal {
 public:
  Decimal() = default;
  Decimal(Integer value) : unscaled_(std::move(value)) {}  // NOLINT: integers are decimals
  // The scale's digits are taken from unscaled; trailing zeros are dropped.
  static Decimal from_parts(Integer unscaled, std::uint32_t scale);

  // An optional sign, then ASCII digits with at most one dot and at least one digit.
  static std::optional<Decimal> parse(std::string_view text);
  // The decimal with the fewest digits that reads back as the same finite double.
  static Decimal from_double(double value);
  static Decimal from_float(float value);

  const Integer& unscaled() const { return unscaled_; }
  std::uint32_t scale() const { return scale_; }
  int sign() const { return unscaled_.sign(); }
  bool is_integral() const { return scale_ == 0; }

  Integer truncated() const;
  double to_double() const;
  float to_float() const;
  // Digits with a dot and at least one digit on each side ("3.0", "-0.5").
  std::string canonical() const;
  // Integral values without a dot ("3"), others as canonical().
  std::string to_plain_string() const;

  Decimal operator-() const { return from_parts(-unscaled_, scale_); }
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // The quotient rounded half away from zero to kDivisionDigits digits past the larger operand
  // scale; the divisor must not be zero.
  static Decimal divide(const Decimal& dividend, const Decimal& divisor);
  static constexpr std::uint32_t kDivisionDigits = 20;

  friend bool operator==(const Decimal& a, const Decimal& b) = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  Integer unscaled_;
  std::uint32_t scale_ = 0;
};

}  // namespace rdf::xsd
