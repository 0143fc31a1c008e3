/*
 * Implements XPath arithmetic and comparison on numeric Values. promoted picks the wider variant
 * index of the two operands, converts both to that alternative and hands them to a generic lambda,
 * which computes the result and checks its range. Exact results (Integer, Decimal) fail with
 * Overflow past kMaxMagnitudeBits bits or kMaxScale of scale. Float and double results are never
 * rejected.
 */
#include "rdf/xsd/numeric.hpp"

#include <cmath>

namespace rdf::xsd {
namespace {

// Variant index of each numeric kind, which is also its promotion rank.
enum Rank : std::size_t { kInteger = 0, kDecimal = 1, kFloat = 2, kDouble = 3 };

// Indexed by rank, so a result carries the family's base type.
constexpr Datatype kResultType[] = {Datatype::Integer, Datatype::Decimal, Datatype::Float,
                                    Datatype::Double};

// Only used when the operand's rank is integer or decimal; std::get throws for any other
// alternative.
Decimal to_decimal(const ValueData& v) {
  if (const auto* i = std::get_if<Integer>(&v)) return Decimal(*i);
  return std::get<Decimal>(v);
}

float to_float(const ValueData& v) {
  switch (v.index()) {
    case kInteger: {
      const auto& i = std::get<Integer>(v);
      // Small integers convert directly; big ones go through Decimal's conversion.
      return i.fits_int64() ? static_cast<float>(i.int64()) : Decimal(i).to_float();
    }
    case kDecimal:
      return std::get<Decimal>(v).to_float();
    default:
      return std::get<float>(v);
  }
}

double to_double(const ValueData& v) {
  switch (v.index()) {
    case kInteger:
      return std::get<Integer>(v).to_double();
    case kDecimal:
      return std::get<Decimal>(v).to_double();
    case kFloat:
      return std::get<float>(v);
    default:
      return std::get<double>(v);
  }
}

// kMaxMagnitudeBits is 65536, so an Integer of up to 65536 bits passes.
bool fits_range(const Integer& v) {
  return v.bit_length() <= kMaxMagnitudeBits;
}
bool fits_range(const Decimal& v) {
  return v.scale() <= kMaxScale && v.unscaled().bit_length() <= kMaxMagnitudeBits;
}

template <typename T>
std::expected<Value, ArithmeticError> exact_result(Datatype type, T result) {
  if (!fits_range(result)) return std::unexpected(ArithmeticError::Overflow);
  return Value{type, std::move(result)};
}

// Applies op to both operands promoted to their common rank. Op is called with two Integers,
// Decimals, floats or doubles and returns the expected result.
template <typename Op>
std::expected<Value, ArithmeticError> promoted(const Value& a, const Value& b, Op op) {
  if (!a.is_numeric() || !b.is_numeric()) return std::unexpected(ArithmeticError::NotNumeric);
  // The larger index is the common rank: an integer with a float gives index 2, so both become
  // float.
  switch (std::max(a.data.index(), b.data.index())) {
    case kInteger:
      return op(std::get<Integer>(a.data), std::get<Integer>(b.data));
    case kDecimal:
      return op(to_decimal(a.data), to_decimal(b.data));
    case kFloat:
      return op(to_float(a.data), to_float(b.data));
    default:
      return op(to_double(a.data), to_double(b.data));
  }
}

template <typename T>
constexpr Datatype type_of() {
  if constexpr (std::is_same_v<T, Integer>) return Datatype::Integer;
  if constexpr (std::is_same_v<T, Decimal>) return Datatype::Decimal;
  if constexpr (std::is_same_v<T, float>) return Datatype::Float;
  return Datatype::Double;
}

template <typename T>
std::expected<Value, ArithmeticError> result_of(T value) {
  // Floating results skip the range check, so infinities and NaN are returned as values.
  if constexpr (std::is_floating_point_v<T>) {
    return Value{type_of<T>(), value};
  } else {
    return exact_result(type_of<T>(), std::move(value));
  }
}

}  // namespace

std::expected<Value, ArithmeticError> add(const Value& a, const Value& b) {
  return promoted(a, b, [](const auto& x, const auto& y) { return result_of(x + y); });
}

std::expected<Value, ArithmeticError> subtract(const Value& a, const Value& b) {
  return promoted(a, b, [](const auto& x, const auto& y) { return result_of(x - y); });
}

std::expected<Value, ArithmeticError> multiply(const Value& a, const Value& b) {
  return promoted(a, b, [](const auto& x, const auto& y) { return result_of(x * y); });
}

std::expected<Value, ArithmeticError> divide(const Value& a, const Value& b) {
  return promoted(a, b, [](const auto& x, const auto& y) -> std::expected<Value, ArithmeticError> {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_floating_point_v<T>) {
      return result_of(x / y);
    } else {
      // Only the exact types report division by zero. Integer operands are divided as decimals
      // too, which is how integer division yields a decimal.
      if (y.sign() == 0) return std::unexpected(ArithmeticError::DivisionByZero);
      return result_of(Decimal::divide(Decimal(x), Decimal(y)));
    }
  });
}

std::expected<Value, ArithmeticError> negate(const Value& a) {
  if (!a.is_numeric()) return std::unexpected(ArithmeticError::NotNumeric);
  // The result takes the family's base type, so negating the xsd:byte -128 gives the xsd:integer
  // 128, which lies outside xsd:byte.
  Datatype type = kResultType[a.data.index()];
  return std::visit(
      [type](const auto& x) -> std::expected<Value, ArithmeticError> {
        using T = std::decay_t<decltype(x)>;
        // The other branch cannot be reached after the is_numeric check, but std::visit
        // instantiates the lambda for every alternative, so bool, DateTime, Duration and string
        // need one.
        if constexpr (std::is_same_v<T, Integer> || std::is_same_v<T, Decimal> ||
                      std::is_floating_point_v<T>) {
          return Value{type, -x};
        } else {
          return std::unexpected(ArithmeticError::NotNumeric);
        }
      },
      a.data);
}

std::partial_ordering compare_numbers(const Value& a, const Value& b) {
  switch (std::max(a.data.index(), b.data.index())) {
    case kInteger:
      return std::get<Integer>(a.data) <=> std::get<Integer>(b.data);
    case kDecimal:
      // Two decimals are compared in place; a mixed pair is first converted to Decimal copies.
      if (a.data.index() == kDecimal && b.data.index() == kDecimal) {
        return std::get<Decimal>(a.data) <=> std::get<Decimal>(b.data);
      }
      return to_decimal(a.data) <=> to_decimal(b.data);
    case kFloat:
      // Float and double comparisons are unordered when a NaN takes part.
      return to_float(a.data) <=> to_float(b.data);
    default:
      return to_double(a.data) <=> to_double(b.data);
  }
}

}  // namespace rdf::xsd
