/*
 * Dispatches built-in operators to their function families. Comparisons and term tests are
 * answered as bare booleans by call_boolean_test, and call_builtin wraps that answer into a
 * boolean literal. Every other operator is routed by a switch to the numeric, term, string, date
 * or hash family. An operator outside these lists gets an empty result. test_comparison maps = and
 * != onto values_equal and the ordering operators onto values_compare.
 */
#include "query/functions/function_library.hpp"

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"

namespace query {

namespace functions {

std::optional<bool> test_comparison(Operator op, Arguments args) {
  // A wrong number of arguments is an expression error.
  if (args.size() != 2) return std::nullopt;
  if (op == Operator::Equal || op == Operator::NotEqual) {
    const auto equal = values_equal(args[0], args[1]);
    if (!equal) return std::nullopt;
    // For example, an equality answer of false under NotEqual yields true.
    return *equal == (op == Operator::Equal);
  }
  const auto order = values_compare(args[0], args[1]);
  // An unordered result is kept rather than treated as an error; it compares false against 0 for
  // every operator below, so <, >, <= and >= all give false.
  if (!order) return std::nullopt;
  switch (op) {
    case Operator::Less:
      return *order < 0;
    case Operator::Greater:
      return *order > 0;
    case Operator::LessOrEqual:
      return *order <= 0;
    default:
      // GreaterOrEqual, since only the comparisons reach this switch.
      return *order >= 0;
  }
}

namespace {

bool is_comparison(Operator op) {
  return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less ||
         op == Operator::Greater || op == Operator::LessOrEqual || op == Operator::GreaterOrEqual;
}

}  // namespace

}  // namespace functions

bool is_boolean_test(Operator op) {
  return functions::is_comparison(op) || functions::is_term_test(op);
}

std::optional<bool> call_boolean_test(Operator op, std::span<const rdf::TermView> args) {
  if (functions::is_comparison(op)) return functions::test_comparison(op, args);
  if (functions::is_term_test(op)) return functions::test_term(op, args);
  return std::nullopt;
}

std::optional<rdf::Term> call_builtin(Operator op, std::span<const rdf::TermView> args,
                                      FunctionContext& context) {
  using namespace functions;
  // transform keeps an error empty and wraps a real answer into a literal.
  if (is_boolean_test(op)) return call_boolean_test(op, args).transform(boolean_term);
  switch (op) {
    case Operator::Add:
    case Operator::Subtract:
    case Operator::Multiply:
    case Operator::Divide:
    case Operator::UnaryPlus:
    case Operator::UnaryMinus:
    case Operator::Abs:
    case Operator::Ceil:
    case Operator::Floor:
    case Operator::Round:
    case Operator::Rand:
      return call_numeric_function(op, args, context);
    case Operator::Str:
    case Operator::Lang:
    case Operator::Datatype:
    case Operator::Iri:
    case Operator::StrDt:
    case Operator::StrLang:
      return call_term_function(op, args, context);
    case Operator::Concat:
    case Operator::SubStr:
    case Operator::StrLen:
    case Operator::UCase:
    case Operator::LCase:
    case Operator::EncodeForUri:
    case Operator::Contains:
    case Operator::StrStarts:
    case Operator::StrEnds:
    case Operator::StrBefore:
    case Operator::StrAfter:
      return call_string_function(op, args);
    case Operator::Year:
    case Operator::Month:
    case Operator::Day:
    case Operator::Hours:
    case Operator::Minutes:
    case Operator::Seconds:
    case Operator::Timezone:
    case Operator::Tz:
    case Operator::Now:
      return call_date_function(op, args, context);
    case Operator::Uuid:
    case Operator::StrUuid:
    case Operator::Md5:
    case Operator::Sha1:
    case Operator::Sha256:
    case Operator::Sha384:
    case Operator::Sha512:
      return call_hash_function(op, args, context);
    default:
      // Operators that control their own evaluation belong to the evaluator.
      return std::nullopt;
  }
}

}  // namespace query
