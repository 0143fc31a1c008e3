/*
 * Reads and writes XSD float and double values through templates shared by both widths. Parsing
 * handles the special spellings, checks the XSD grammar and estimates the magnitude, then lets
 * from_chars do the rounding. When from_chars reports out of range, the estimate decides between
 * infinity and zero. Formatting starts from the shortest scientific text and rewrites it into the
 * canonical mantissa-and-E form, or into fixed notation for mid-range cast strings.
 */
#include "rdf/xsd/floating.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace rdf::xsd {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Checks the numeric form and estimates the decimal order of magnitude, which decides whether a
// value out of the type's range overflows or underflows.
std::optional<long long> numeric_form_order(std::string_view text) {
  std::size_t i = 0;
  long long integer_digits = 0;
  long long leading_fraction_zeros = 0;
  bool nonzero_seen = false;
  bool any_digit = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    any_digit = true;
    if (text[i] != '0') nonzero_seen = true;
    if (nonzero_seen) ++integer_digits;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      any_digit = true;
      if (text[i] != '0') nonzero_seen = true;
      if (!nonzero_seen) ++leading_fraction_zeros;
    }
  }
  if (!any_digit) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // "1e" and "1e+" are rejected.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return std::nullopt;
      // Digits stop accumulating past 10^9, so huge exponents cannot overflow; only the sign of
      // the order is used later.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  return integer_digits > 0 ? exponent + integer_digits : exponent - leading_fraction_zeros;
}

template <typename T>
std::optional<T> parse_floating(std::string_view text) {
  constexpr T kInfinity = std::numeric_limits<T>::infinity();
  // XML Schema spells the special values one way only; NaN takes no sign.
  if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
  bool negative = false;
  std::string_view body = text;
  // The sign is stripped before from_chars, which rejects a leading '+'. The NaN check comes
  // first, so "-NaN" reaches the grammar check and fails it.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == "INF") return negative ? -kInfinity : kInfinity;
  auto order = numeric_form_order(body);
  if (!order) return std::nullopt;
  T value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // E.g. "1e400" has order 401 and becomes infinity, while "1e-400" becomes zero; the sign is
    // applied afterwards, so "-1e-400" is negative zero.
    value = *order > 0 ? kInfinity : T(0);
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

template <typename T>
std::string canonical_floating(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[48];
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, end - buffer);
  std::size_t e = text.find('e');
  std::string result(text.substr(0, e));
  // The mantissa is rewritten, e.g. "1e+00" becomes "1.0E0" and "1.25e-07" becomes "1.25E-7"; zero
  // gives "0.0E0".
  if (result.find('.') == std::string::npos) result += ".0";
  result += 'E';
  std::string_view exponent = text.substr(e + 1);
  if (exponent[0] == '-') result += '-';
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
  result += exponent;
  return result;
}

template <typename T>
std::string floating_to_string(T value) {
  T magnitude = std::fabs(value);
  // Zero is handled first so that its sign survives as "-0". NaN fails the range test below and
  // goes to the canonical form.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  if (!(magnitude >= T(1e-6) && magnitude < T(1e6))) return canonical_floating(value);
  char buffer[48];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::optional<double> parse_double(std::string_view text) {
  return parse_floating<double>(text);
}
std::optional<float> parse_float(std::string_view text) {
  return parse_floating<float>(text);
}
std::string canonical_double(double value) {
  return canonical_floating(value);
}
std::string canonical_float(float value) {
  return canonical_floating(value);
}
std::string double_to_string(double value) {
  return floating_to_string(value);
}
std::string float_to_string(float value) {
  return floating_to_string(value);
}

}  // namespace rdf::xsd
