/*
 * Parses an sh:order lexical form into a normalised sign, digit string and decimal exponent, and
 * orders two such values by sign, then exponent, then digits as text. The small take helpers each
 * consume a prefix of the remaining text and report what they took, so parse reads left to right
 * and fails if anything is left over.
 */
#include "engine/functions/parameter_order.hpp"

#include <limits>

namespace engine::functions {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view take_digits(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && is_digit(text[length])) ++length;
  std::string_view digits = text.substr(0, length);
  text.remove_prefix(length);
  return digits;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// True only for '-'; a '+' is consumed and reads as positive, and no sign at all also gives false.
bool take_sign(std::string_view& text) {
  if (take(text, '-')) return true;
  take(text, '+');
  return false;
}

// Exponents beyond what the position arithmetic can hold are refused rather than wrapped.
constexpr std::int64_t kExponentLimit = std::numeric_limits<std::int64_t>::max() / 4;

bool parse_exponent(std::string_view digits, bool negative, std::int64_t& out) {
  std::int64_t value = 0;
  for (char c : digits) {
    const int digit = c - '0';
    // Checked before the multiply, so value * 10 + digit never exceeds kExponentLimit, which
    // leaves headroom for adding the digit count in parse.
    if (value > (kExponentLimit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = negative ? -value : value;
  return true;
}

}  // namespace

Result<ParameterOrder> ParameterOrder::parse(std::string_view lexical) {
  const auto invalid = [&] {
    return fail(Error::invalid("Invalid decimal number \"" + std::string(lexical) + "\""));
  };
  std::string_view text = lexical;
  ParameterOrder order;
  order.negative_ = take_sign(text);
  const std::string_view whole = take_digits(text);
  std::string_view fraction;
  if (take(text, '.')) fraction = take_digits(text);
  // A form such as "." or "e5" has no digits on either side and is refused; "5." and ".5" both
  // pass.
  if (whole.empty() && fraction.empty()) return invalid();
  std::int64_t exponent = 0;
  if (take(text, 'e') || take(text, 'E')) {
    const bool negative = take_sign(text);
    const std::string_view digits = take_digits(text);
    if (digits.empty() || !parse_exponent(digits, negative, exponent)) return invalid();
  }
  if (!text.empty()) return invalid();
  std::string digits = std::string(whole) + std::string(fraction);
  const std::size_t leading = digits.find_first_not_of('0');
  // All digits zero, as in "-0.000e7": the result is zero, with no digits and exponent 0, whatever
  // the sign or exponent.
  if (leading == std::string::npos) return ParameterOrder();
  const std::size_t last = digits.find_last_not_of('0');
  // For "-12.50e3", digits is "1250", leading is 0 and whole has 2 digits, so the exponent is 3 +
  // 2 - 0 = 5 and digits "125", i.e. -0.125 × 10^5; for "0.05", digits "005", leading 2, exponent
  // 0 + 1 - 2 = -1, digits "5".
  order.exponent_ =
      exponent + static_cast<std::int64_t>(whole.size()) - static_cast<std::int64_t>(leading);
  order.digits_ = digits.substr(leading, last + 1 - leading);
  return order;
}

std::strong_ordering operator<=>(const ParameterOrder& a, const ParameterOrder& b) {
  const auto sign = [](const ParameterOrder& o) {
    return o.digits_.empty() ? 0 : o.negative_ ? -1 : 1;
  };
  // Differing signs decide, and two zeros are equal; only non-zero values of the same sign go on.
  if (const auto by_sign = sign(a) <=> sign(b); by_sign != 0 || sign(a) == 0) return by_sign;
  // Digits without trailing zeros compare as texts once the exponents are equal.
  auto magnitude = a.exponent_ <=> b.exponent_;
  // "125" against "13" at equal exponents: the text order puts 0.125 before 0.13, as the values
  // do.
  if (magnitude == 0) magnitude = a.digits_.compare(b.digits_) <=> 0;
  // Among negatives a larger magnitude is the smaller value, so the comparison is reversed.
  return a.negative_ ? 0 <=> magnitude : magnitude;
}

}  // namespace engine::functions
