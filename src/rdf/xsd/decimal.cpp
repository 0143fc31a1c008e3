/*
 * Exact decimal arithmetic on an unscaled Integer and a power-of-ten scale. Parsing, conversion
 * from binary floats and every arithmetic operator end in a normalised value, so the defaulted
 * equality can compare fields. Binary floats come in through their shortest scientific text, and
 * go out by reparsing the canonical text. Division keeps kDivisionDigits extra digits, and
 * comparison aligns scales only when the signs do not already decide it.
 */
#include "rdf/xsd/decimal.hpp"

#include "rdf/xsd/floating.hpp"

#include <charconv>
#include <string>

namespace rdf::xsd {
namespace {

// Both unscaled values brought to the larger scale.
std::pair<Integer, Integer> aligned(const Decimal& a, const Decimal& b) {
  // Multiplies the smaller-scale operand up, e.g. 1.5 (15, scale 1) and 0.25 (25, scale 2) give
  // 150 and 25 at scale 2.
  if (a.scale() == b.scale()) return {a.unscaled(), b.unscaled()};
  if (a.scale() < b.scale()) {
    return {a.unscaled() * Integer::pow10(b.scale() - a.scale()), b.unscaled()};
  }
  return {a.unscaled(), b.unscaled() * Integer::pow10(a.scale() - b.scale())};
}

std::uint32_t larger_scale(const Decimal& a, const Decimal& b) {
  return std::max(a.scale(), b.scale());
}

}  // namespace

Decimal Decimal::from_parts(Integer unscaled, std::uint32_t scale) {
  Decimal result;
  // Zero returns the default value, unscaled zero at scale 0, whatever scale was asked, so every
  // zero has the same fields.
  if (unscaled.is_zero()) return result;
  result.scale_ = scale - unscaled.remove_trailing_zeros(scale);
  result.unscaled_ = std::move(unscaled);
  return result;
}

// Digits are counted on both sides of the dot, so "5." and ".5" parse while "", "+" and "." fail;
// a second dot or any other character fails.
std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    pos = 1;
  }
  std::size_t dot = std::string_view::npos;
  std::size_t digits = 0;
  for (std::size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (dot != std::string_view::npos) return std::nullopt;
      dot = i;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  std::string_view integer_part =
      text.substr(pos, dot == std::string_view::npos ? text.npos : dot - pos);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  while (integer_part.size() > 1 && integer_part.front() == '0') integer_part.remove_prefix(1);

  Decimal result;
  result.scale_ = static_cast<std::uint32_t>(fraction.size());
  // At most 18 digits stay below 10^18, under the int64 limit, so the digits accumulate directly;
  // longer inputs go through Integer::parse on the joined digit string.
  if (integer_part.size() + fraction.size() <= 18) {
    std::int64_t v = 0;
    for (char c : integer_part) v = v * 10 + (c - '0');
    for (char c : fraction) v = v * 10 + (c - '0');
    result.unscaled_ = Integer(negative ? -v : v);
  } else {
    std::string all;
    all.reserve(integer_part.size() + fraction.size() + 1);
    if (negative) all.push_back('-');
    all.append(integer_part);
    all.append(fraction);
    result.unscaled_ = *Integer::parse(all);
  }
  if (result.unscaled_.is_zero()) result.scale_ = 0;
  return result;
}

namespace {

// The decimal of a shortest round-trip scientific text such as "-1.25e-03".
Decimal from_scientific(std::string_view text) {
  // Worked case "-1.25e-03": exponent -3, two fraction digits, digits "-125", so shift is -5 and
  // the result is -125 at scale 5, that is -0.00125.
  std::size_t e = text.find('e');
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  // A leading '+' is dropped first, since from_chars does not accept it.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  std::string digits;
  std::size_t dot = text.find('.');
  int fraction_digits = dot == std::string_view::npos ? 0 : static_cast<int>(e - dot - 1);
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int shift = exponent - fraction_digits;
  Integer unscaled = *Integer::parse(digits);
  // A non-negative shift multiplies out to an integer, e.g. "1.5e+03" gives 15 × 10^2 = 1500 at
  // scale 0.
  if (shift >= 0) {
    return Decimal::from_parts(unscaled * Integer::pow10(static_cast<std::uint32_t>(shift)), 0);
  }
  return Decimal::from_parts(std::move(unscaled), static_cast<std::uint32_t>(-shift));
}

// Scientific to_chars without a precision gives the shortest text that reads back as the same
// value; only finite values give a text with an 'e', which from_scientific needs.
template <typename T>
Decimal from_binary(T value) {
  char buffer[48];
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  return from_scientific(std::string_view(buffer, end - buffer));
}

}  // namespace

Decimal Decimal::from_double(double value) {
  return from_binary(value);
}
Decimal Decimal::from_float(float value) {
  return from_binary(value);
}

Integer Decimal::truncated() const {
  if (scale_ == 0) return unscaled_;
  Integer quotient;
  Integer remainder;
  Integer::divide(unscaled_, Integer::pow10(scale_), quotient, remainder);
  return quotient;
}

// Through the decimal text, so the result is correctly rounded like any literal.
double Decimal::to_double() const {
  return *parse_double(canonical());
}
// Same route as to_double, so the text is rounded once, straight to float.
float Decimal::to_float() const {
  return *parse_float(canonical());
}

// Example -5 at scale 3: digits "5" are padded to "0005", the dot goes before the last three
// digits giving "0.005", then the sign is restored, giving "-0.005".
std::string Decimal::to_plain_string() const {
  if (scale_ == 0) return unscaled_.to_string();
  std::string digits = unscaled_.to_string();
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (digits.size() <= scale_) digits.insert(0, scale_ - digits.size() + 1, '0');
  digits.insert(digits.size() - scale_, 1, '.');
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

// An integral value gets ".0", e.g. 3 becomes "3.0".
std::string Decimal::canonical() const {
  std::string text = to_plain_string();
  if (scale_ == 0) text += ".0";
  return text;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  auto [x, y] = aligned(a, b);
  return Decimal::from_parts(x + y, larger_scale(a, b));
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  auto [x, y] = aligned(a, b);
  return Decimal::from_parts(x - y, larger_scale(a, b));
}

// Scales add, and from_parts trims the product, e.g. 1.5 × 0.2 gives 30 at scale 2, stored as 3 at
// scale 1.
Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal::from_parts(a.unscaled_ * b.unscaled_, a.scale_ + b.scale_);
}

// Example 1 ÷ 3: the scale is 20, the numerator is 10^21 and the denominator is 3. The 21-digit
// quotient ends in 3, so no rounding happens, leaving twenty 3s at scale 20. The first remainder
// is dropped, so only that extra digit decides the rounding.
Decimal Decimal::divide(const Decimal& dividend, const Decimal& divisor) {
  // dividend / divisor = (u1 × 10^s2) / (u2 × 10^s1); one digit past the target scale decides the
  // rounding.
  std::uint32_t scale = larger_scale(dividend, divisor) + kDivisionDigits;
  Integer numerator = dividend.unscaled_ * Integer::pow10(divisor.scale_ + scale + 1);
  Integer denominator = divisor.unscaled_ * Integer::pow10(dividend.scale_);
  Integer quotient;
  Integer remainder;
  Integer::divide(numerator, denominator, quotient, remainder);
  Integer last_digit;
  Integer::divide(quotient, Integer(10), quotient, last_digit);
  std::int64_t digit = last_digit.int64();
  // Both signs are checked, so a negative quotient rounds away from zero too.
  if (digit >= 5) quotient = quotient + Integer(1);
  if (digit <= -5) quotient = quotient - Integer(1);
  return from_parts(std::move(quotient), scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.scale_ == b.scale_) return a.unscaled_ <=> b.unscaled_;
  int sa = a.sign();
  int sb = b.sign();
  // Different signs settle the order without the pow10 multiplication, e.g. -3 against 0.5.
  if (sa != sb) return sa <=> sb;
  auto [x, y] = aligned(a, b);
  return x <=> y;
}

}  // namespace rdf::xsd
