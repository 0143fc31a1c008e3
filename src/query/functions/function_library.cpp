#include "query/functions/function_library.hpp"

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"

namespace query {

namespace functions {

Result call_comparison(Operator op, Arguments args) {
  if (args.size() != 2) return std::nullopt;
  if (op == Operator::Equal || op == Operator::NotEqual) {
    const auto equal = values_equal(args[0], args[1]);
    if (!equal) return std::nullopt;
    return boolean_term(*equal == (op == Operator::Equal));
  }
  const auto order = values_compare(args[0], args[1]);
  if (!order) return std::nullopt;
  switch (op) {
    case Operator::Less:
      return boolean_term(*order < 0);
    case Operator::Greater:
      return boolean_term(*order > 0);
    case Operator::LessOrEqual:
      return boolean_term(*order <= 0);
    default:
      return boolean_term(*order >= 0);
  }
}

}  // namespace functions

std::optional<rdf::Term> call_builtin(Operator op, std::span<const rdf::TermView> args,
                                      FunctionContext& context) {
  using namespace functions;
  switch (op) {
    case Operator::Equal:
    case Operator::NotEqual:
    case Operator::Less:
    case Operator::Greater:
    case Operator::LessOrEqual:
    case Operator::GreaterOrEqual:
      return call_comparison(op, args);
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
    case Operator::LangMatches:
    case Operator::Datatype:
    case Operator::Iri:
    case Operator::StrDt:
    case Operator::StrLang:
    case Operator::SameTerm:
    case Operator::IsIri:
    case Operator::IsBlank:
    case Operator::IsLiteral:
    case Operator::IsNumeric:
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
