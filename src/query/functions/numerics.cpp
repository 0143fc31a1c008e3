/*
 * Evaluates the arithmetic operators and the numeric functions on literal arguments.
 * call_numeric_function checks each operator's argument count, then unary or binary reads the
 * arguments with numeric_value, so a non-numeric type or an invalid lexical form gives no result.
 * The arithmetic itself goes to the xsd operations. Rounding keeps decimals exact through
 * round_exact and handles floats and doubles through round_floating. Results are built with
 * value_term, except rounded decimals, which rounded_term writes in plain form; operators not
 * handled here give no result.
 */
#include <cmath>
#include <random>

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"
#include "rdf/xsd/numeric.hpp"

namespace query::functions {

namespace xsd = rdf::xsd;

namespace {

enum class Rounding { Floor, Ceil, HalfUp };

// Floor and ceiling start from the truncated value: -2.3 truncates to -2, which differs and is
// negative, so it floors to -3, while 2.3 ceils to 3. An exact integer returns at once.
xsd::Decimal round_exact(const xsd::Decimal& value, Rounding rounding) {
  if (rounding == Rounding::HalfUp) {
    // Half-up rounding adds a half and then floors, so 2.5 gives 3 and -2.5 gives -2.
    return round_exact(value + xsd::Decimal::from_parts(5, 1), Rounding::Floor);
  }
  const xsd::Decimal truncated(value.truncated());
  if (truncated == value) return truncated;
  if (rounding == Rounding::Floor && value.sign() < 0) return truncated - xsd::Decimal(1);
  if (rounding == Rounding::Ceil && value.sign() > 0) return truncated + xsd::Decimal(1);
  return truncated;
}

// XPath rounding keeps the sign of a zero result ("-0.4" rounds to -0).
double round_floating(double value, Rounding rounding) {
  double rounded = 0;
  switch (rounding) {
    case Rounding::Floor:
      rounded = std::floor(value);
      break;
    case Rounding::Ceil:
      rounded = std::ceil(value);
      break;
    case Rounding::HalfUp:
      rounded = std::floor(value);
      // Ties go upward: -2.5 floors to -3, lies exactly 0.5 above it and becomes -2. NaN stays
      // NaN, and infinity stays itself, because inf - inf is NaN and fails the test.
      if (value - rounded >= 0.5) rounded += 1;
      break;
  }
  return rounded == 0 ? std::copysign(0.0, value) : rounded;
}

// Derived integer types give xsd:integer results; the other types keep theirs.
xsd::Value round_value(const xsd::Value& number, Rounding rounding) {
  return std::visit(
      [&](const auto& v) -> xsd::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, xsd::Integer>) {
          // Rounding an integer changes nothing but its datatype, so a derived integer type comes
          // back as xsd:integer.
          return {xsd::Datatype::Integer, v};
        } else if constexpr (std::is_same_v<T, xsd::Decimal>) {
          return {xsd::Datatype::Decimal, round_exact(v, rounding)};
        } else if constexpr (std::is_same_v<T, float>) {
          return {xsd::Datatype::Float, static_cast<float>(round_floating(v, rounding))};
        } else if constexpr (std::is_same_v<T, double>) {
          return {xsd::Datatype::Double, round_floating(v, rounding)};
        } else {
          return number;
        }
      },
      number.data);
}

xsd::Value absolute(const xsd::Value& number) {
  return std::visit(
      [&](const auto& v) -> xsd::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, xsd::Integer>) {
          // As with rounding, integers of derived types come back as xsd:integer; fabs clears the
          // sign of -0 and keeps NaN.
          return {xsd::Datatype::Integer, v.sign() < 0 ? -v : v};
        } else if constexpr (std::is_same_v<T, xsd::Decimal>) {
          return {xsd::Datatype::Decimal, v.sign() < 0 ? -v : v};
        } else if constexpr (std::is_same_v<T, float>) {
          return {xsd::Datatype::Float, std::fabs(v)};
        } else if constexpr (std::is_same_v<T, double>) {
          return {xsd::Datatype::Double, std::fabs(v)};
        } else {
          return number;
        }
      },
      number.data);
}

rdf::Term rounded_term(const xsd::Value& value) {
  // Only decimal results take the plain form; integers, floats and doubles keep the canonical form
  // from value_term.
  if (const auto* decimal = std::get_if<xsd::Decimal>(&value.data)) {
    return plain_decimal_term(*decimal);
  }
  return value_term(value);
}

Result unary(Operator op, const rdf::TermView& arg) {
  const auto number = numeric_value(arg);
  if (!number) return std::nullopt;
  switch (op) {
    case Operator::Abs:
      return value_term(absolute(*number));
    case Operator::Ceil:
      return rounded_term(round_value(*number, Rounding::Ceil));
    case Operator::Floor:
      return rounded_term(round_value(*number, Rounding::Floor));
    case Operator::Round:
      return rounded_term(round_value(*number, Rounding::HalfUp));
    case Operator::UnaryPlus:
      return value_term(*number);
    // The dispatcher sends only UnaryMinus here, and a negation that xsd::negate does not produce
    // gives no result.
    default: {
      auto negated = xsd::negate(*number);
      if (!negated) return std::nullopt;
      return value_term(*negated);
    }
  }
}

Result binary(Operator op, const rdf::TermView& left, const rdf::TermView& right) {
  const auto a = numeric_value(left);
  const auto b = numeric_value(right);
  if (!a || !b) return std::nullopt;
  // Any operator other than the first three divides, and an absent result from the xsd operation
  // gives no result.
  const auto result = op == Operator::Add        ? xsd::add(*a, *b)
                      : op == Operator::Subtract ? xsd::subtract(*a, *b)
                      : op == Operator::Multiply ? xsd::multiply(*a, *b)
                                                 : xsd::divide(*a, *b);
  if (!result) return std::nullopt;
  return value_term(*result);
}

}  // namespace

Result call_numeric_function(Operator op, Arguments args, FunctionContext& context) {
  switch (op) {
    case Operator::Abs:
    case Operator::Ceil:
    case Operator::Floor:
    case Operator::Round:
    case Operator::UnaryPlus:
    case Operator::UnaryMinus:
      // The argument count is checked before any argument is read, so unary and binary may index
      // without checks.
      return args.size() == 1 ? unary(op, args[0]) : std::nullopt;
    case Operator::Add:
    case Operator::Subtract:
    case Operator::Multiply:
    case Operator::Divide:
      return args.size() == 2 ? binary(op, args[0], args[1]) : std::nullopt;
    case Operator::Rand:
      if (!args.empty()) return std::nullopt;
      // A uniform double in [0, 1) from the context's generator, written as xsd:double.
      return value_term(
          {xsd::Datatype::Double, std::uniform_real_distribution<double>(0, 1)(context.random())});
    default:
      return std::nullopt;
  }
}

}  // namespace query::functions
