#pragma once

#include <compare>
#include <expected>

#include "rdf/xsd/value.hpp"

namespace rdf::xsd {

enum class ArithmeticError {
  NotNumeric,      // an operand is not a number
  DivisionByZero,  // xsd:integer or xsd:decimal division by zero
  Overflow,        // an exact result past kMaxMagnitudeBits or kMaxScale
};

// The exact types' supported range: results beyond it raise Overflow.
inline constexpr std::size_t kMaxMagnitudeBits = 1 << 16;
inline constexpr std::uint32_t kMaxScale = 1 << 14;

// XPath arithmetic on numbers: both operands are promoted to the wider of their types (integer
// family, decimal, float, double), and the result has that type; integer division gives a
// decimal. Float and double follow IEEE 754 (no errors).
std::expected<Value, ArithmeticError> add(const Value& a, const Value& b);
std::expected<Value, ArithmeticError> subtract(const Value& a, const Value& b);
std::expected<Value, ArithmeticError> multiply(const Value& a, const Value& b);
std::expected<Value, ArithmeticError> divide(const Value& a, const Value& b);
std::expected<Value, ArithmeticError> negate(const Value& a);

// Numeric comparison after promotion; unordered when a NaN takes part. Both values must be
// numeric.
std::partial_ordering compare_numbers(const Value& a, const Value& b);

}  // namespace rdf::xsd
