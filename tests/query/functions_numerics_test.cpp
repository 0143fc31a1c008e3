/*
 * Checks the arithmetic and numeric builtins from one table of operator, argument notations and
 * expected result notation, plus a sampling test for RAND. The table fixes type promotion and the
 * forms results are written in, such as "2.0E0" for float and double. It also fixes which lexical
 * forms count as numbers, and that any other operand or a wrong argument count gives "error".
 */
#include <gtest/gtest.h>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

using enum Operator;

TEST(FunctionsNumerics, Table) {
  // Division of integers yields a decimal, so 4 / 2 is "2.0"^^xsd:decimal. Integer or decimal
  // division by zero fails, while float and double give a signed infinity. The Subtract row needs
  // integers past the 64-bit range: 9223372036854775807 - (-1) is 9223372036854775808. ROUND takes
  // halves upward, 2.5 to 3 and -2.5 to -2. It must map 0.49999999999999994 to 0, a case where
  // adding 0.5 in double arithmetic and flooring gives 1.
  const std::vector<BuiltinCase> cases = {
      // Arithmetic promotes to the wider type; integer division yields a decimal.
      {Add, {"\"1\"^^xsd:integer", "\"2\"^^xsd:integer"}, "\"3\"^^xsd:integer"},
      {Add, {"\"1\"^^xsd:int", "\"2\"^^xsd:byte"}, "\"3\"^^xsd:integer"},
      {Add, {"\"1\"^^xsd:integer", "\"0.5\"^^xsd:decimal"}, "\"1.5\"^^xsd:decimal"},
      {Add, {"\"1\"^^xsd:decimal", "\"1\"^^xsd:float"}, "\"2.0E0\"^^xsd:float"},
      {Multiply, {"\"1.5\"^^xsd:float", "\"2\"^^xsd:double"}, "\"3.0E0\"^^xsd:double"},
      {Subtract,
       {"\"9223372036854775807\"^^xsd:integer", "\"-1\"^^xsd:integer"},
       "\"9223372036854775808\"^^xsd:integer"},
      {Divide, {"\"1\"^^xsd:integer", "\"4\"^^xsd:integer"}, "\"0.25\"^^xsd:decimal"},
      {Divide, {"\"4\"^^xsd:integer", "\"2\"^^xsd:integer"}, "\"2.0\"^^xsd:decimal"},
      {Divide, {"\"1\"^^xsd:integer", "\"0\"^^xsd:integer"}, "error"},
      {Divide, {"\"1.0\"^^xsd:decimal", "\"0.0\"^^xsd:decimal"}, "error"},
      {Divide, {"\"1\"^^xsd:integer", "\"0\"^^xsd:double"}, "\"INF\"^^xsd:double"},
      {Divide, {"\"-1\"^^xsd:float", "\"0\"^^xsd:float"}, "\"-INF\"^^xsd:float"},
      // Anything but a valid number is an error.
      {Add, {"\"1\"^^xsd:integer", "\"x\"^^xsd:integer"}, "error"},
      {Add, {"\"1\"^^xsd:integer", "\"1\""}, "error"},
      {Add, {"\"1\"^^xsd:integer", "\"1\"^^<http://ex/number>"}, "error"},
      {Add, {"\"1\"^^xsd:integer", "\"true\"^^xsd:boolean"}, "error"},
      {Multiply, {"<http://ex/a>", "\"1\"^^xsd:integer"}, "error"},
      // Only INF, +INF, -INF and NaN spell the special values.
      {Add, {"\"+INF\"^^xsd:double", "\"1\"^^xsd:integer"}, "\"INF\"^^xsd:double"},
      {Add, {"\"inf\"^^xsd:double", "\"1\"^^xsd:integer"}, "error"},
      {Add, {"\"Infinity\"^^xsd:float", "\"1\"^^xsd:integer"}, "error"},
      {Abs, {"\"nan\"^^xsd:double"}, "error"},
      {UnaryMinus, {"\"+NaN\"^^xsd:float"}, "error"},
      {UnaryMinus, {"\"5\"^^xsd:integer"}, "\"-5\"^^xsd:integer"},
      {UnaryMinus, {"\"0.0\"^^xsd:double"}, "\"-0.0E0\"^^xsd:double"},
      {UnaryPlus, {"\"05\"^^xsd:integer"}, "\"5\"^^xsd:integer"},
      {UnaryPlus, {"\"a\""}, "error"},
      // ABS, CEIL, FLOOR, ROUND keep the type (derived integer types become xsd:integer); rounded
      // decimals have no fraction digits.
      {Abs, {"\"-3\"^^xsd:integer"}, "\"3\"^^xsd:integer"},
      {Abs, {"\"-3\"^^xsd:negativeInteger"}, "\"3\"^^xsd:integer"},
      {Abs, {"\"-1.5\"^^xsd:decimal"}, "\"1.5\"^^xsd:decimal"},
      {Abs, {"\"-INF\"^^xsd:double"}, "\"INF\"^^xsd:double"},
      {Ceil, {"\"1.1\"^^xsd:decimal"}, "\"2\"^^xsd:decimal"},
      {Ceil, {"\"-1.9\"^^xsd:decimal"}, "\"-1\"^^xsd:decimal"},
      {Ceil, {"\"-0.5\"^^xsd:double"}, "\"-0.0E0\"^^xsd:double"},
      {Floor, {"\"-1.1\"^^xsd:decimal"}, "\"-2\"^^xsd:decimal"},
      {Floor, {"\"1.9\"^^xsd:float"}, "\"1.0E0\"^^xsd:float"},
      {Floor, {"\"7\"^^xsd:integer"}, "\"7\"^^xsd:integer"},
      {Round, {"\"2.5\"^^xsd:decimal"}, "\"3\"^^xsd:decimal"},
      {Round, {"\"-2.5\"^^xsd:decimal"}, "\"-2\"^^xsd:decimal"},
      {Round, {"\"2.45\"^^xsd:decimal"}, "\"2\"^^xsd:decimal"},
      {Round, {"\"-2.51\"^^xsd:decimal"}, "\"-3\"^^xsd:decimal"},
      {Round, {"\"-0.5\"^^xsd:double"}, "\"-0.0E0\"^^xsd:double"},
      {Round, {"\"2.4999\"^^xsd:double"}, "\"2.0E0\"^^xsd:double"},
      {Round, {"\"0.49999999999999994\"^^xsd:double"}, "\"0.0E0\"^^xsd:double"},
      {Round, {"\"-1.5\"^^xsd:float"}, "\"-1.0E0\"^^xsd:float"},
      {Round, {"\"NaN\"^^xsd:double"}, "\"NaN\"^^xsd:double"},
      {Round, {"\"1.5\""}, "error"},
      {Round, {"\"abc\"^^xsd:decimal"}, "error"},
      {Abs, {}, "error"},
  };
  for (const auto& c : cases) {
    // Arguments are joined only for the failure message, since rows carry zero to two of them.
    std::string args;
    for (const auto& a : c.args) args += a + " ";
    EXPECT_EQ(call(c.op, c.args), c.expected) << static_cast<int>(c.op) << " " << args;
  }
}

// RAND takes no arguments and needs only a fresh context.
TEST(FunctionsNumerics, RandIsADoubleInTheUnitInterval) {
  FunctionContext context;
  // One hundred draws are taken, and each must be an xsd:double in [0, 1).
  for (int i = 0; i < 100; ++i) {
    const auto result = call_builtin(Operator::Rand, {}, context);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->datatype(), std::string(kXsd) + "double");
    // std::stod throws on a form it cannot read, so RAND's lexical form must also be one that stod
    // accepts.
    const double value = std::stod(result->value());
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1);
  }
}

}  // namespace
}  // namespace query::testing
