/*
 * Keeps two constant lookup tables. One maps built-in function names to their operator and to
 * inclusive minimum and maximum argument counts. The other maps operators to their printed
 * symbols. find_builtin scans the builtin table in order. operator_name checks the symbol table
 * first, then the builtin table, and gives "?" when neither holds the operator.
 */
#include "query/builtins.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace query {

namespace {

// Order matters to operator_name, because the first entry carrying an operator gives its printed
// name: IRI comes before URI and ISIRI before ISURI, so both pairs print as IRI and ISIRI. Names
// must be upper case because equals_upper upper-cases only the query's text. kUnbounded marks
// CONCAT and COALESCE as taking any number of arguments.
constexpr std::array kBuiltins = {
    Builtin{"STR", Operator::Str, 1, 1},
    Builtin{"LANG", Operator::Lang, 1, 1},
    Builtin{"LANGMATCHES", Operator::LangMatches, 2, 2},
    Builtin{"DATATYPE", Operator::Datatype, 1, 1},
    Builtin{"BOUND", Operator::Bound, 1, 1},
    Builtin{"IRI", Operator::Iri, 1, 1},
    Builtin{"URI", Operator::Iri, 1, 1},
    Builtin{"BNODE", Operator::BNode, 0, 1},
    Builtin{"RAND", Operator::Rand, 0, 0},
    Builtin{"ABS", Operator::Abs, 1, 1},
    Builtin{"CEIL", Operator::Ceil, 1, 1},
    Builtin{"FLOOR", Operator::Floor, 1, 1},
    Builtin{"ROUND", Operator::Round, 1, 1},
    Builtin{"CONCAT", Operator::Concat, 0, kUnbounded},
    Builtin{"SUBSTR", Operator::SubStr, 2, 3},
    Builtin{"STRLEN", Operator::StrLen, 1, 1},
    Builtin{"UCASE", Operator::UCase, 1, 1},
    Builtin{"LCASE", Operator::LCase, 1, 1},
    Builtin{"ENCODE_FOR_URI", Operator::EncodeForUri, 1, 1},
    Builtin{"CONTAINS", Operator::Contains, 2, 2},
    Builtin{"STRSTARTS", Operator::StrStarts, 2, 2},
    Builtin{"STRENDS", Operator::StrEnds, 2, 2},
    Builtin{"STRBEFORE", Operator::StrBefore, 2, 2},
    Builtin{"STRAFTER", Operator::StrAfter, 2, 2},
    Builtin{"YEAR", Operator::Year, 1, 1},
    Builtin{"MONTH", Operator::Month, 1, 1},
    Builtin{"DAY", Operator::Day, 1, 1},
    Builtin{"HOURS", Operator::Hours, 1, 1},
    Builtin{"MINUTES", Operator::Minutes, 1, 1},
    Builtin{"SECONDS", Operator::Seconds, 1, 1},
    Builtin{"TIMEZONE", Operator::Timezone, 1, 1},
    Builtin{"TZ", Operator::Tz, 1, 1},
    Builtin{"NOW", Operator::Now, 0, 0},
    Builtin{"UUID", Operator::Uuid, 0, 0},
    Builtin{"STRUUID", Operator::StrUuid, 0, 0},
    Builtin{"MD5", Operator::Md5, 1, 1},
    Builtin{"SHA1", Operator::Sha1, 1, 1},
    Builtin{"SHA256", Operator::Sha256, 1, 1},
    Builtin{"SHA384", Operator::Sha384, 1, 1},
    Builtin{"SHA512", Operator::Sha512, 1, 1},
    Builtin{"COALESCE", Operator::Coalesce, 0, kUnbounded},
    Builtin{"IF", Operator::If, 3, 3},
    Builtin{"STRLANG", Operator::StrLang, 2, 2},
    Builtin{"STRDT", Operator::StrDt, 2, 2},
    Builtin{"SAMETERM", Operator::SameTerm, 2, 2},
    Builtin{"ISIRI", Operator::IsIri, 1, 1},
    Builtin{"ISURI", Operator::IsIri, 1, 1},
    Builtin{"ISBLANK", Operator::IsBlank, 1, 1},
    Builtin{"ISLITERAL", Operator::IsLiteral, 1, 1},
    Builtin{"ISNUMERIC", Operator::IsNumeric, 1, 1},
};

// Pairs an operator with the symbol operator_name prints for it.
struct Symbol {
  Operator op;
  std::string_view name;
};

// Add and UnaryPlus share "+", and Subtract and UnaryMinus share "-", so a printed name alone does
// not tell the binary and unary forms apart.
constexpr std::array kSymbols = {
    Symbol{Operator::Or, "||"},          Symbol{Operator::And, "&&"},
    Symbol{Operator::Equal, "="},        Symbol{Operator::NotEqual, "!="},
    Symbol{Operator::Less, "<"},         Symbol{Operator::Greater, ">"},
    Symbol{Operator::LessOrEqual, "<="}, Symbol{Operator::GreaterOrEqual, ">="},
    Symbol{Operator::In, "in"},          Symbol{Operator::NotIn, "notin"},
    Symbol{Operator::Add, "+"},          Symbol{Operator::Subtract, "-"},
    Symbol{Operator::Multiply, "*"},     Symbol{Operator::Divide, "/"},
    Symbol{Operator::UnaryPlus, "+"},    Symbol{Operator::UnaryMinus, "-"},
    Symbol{Operator::Not, "!"},
};

// Upper-cases each character of text and compares it with the already upper-case name; ranges of
// different length compare unequal. For example, "strLen" matches "STRLEN", but "STR" does not.
// The cast to unsigned char keeps negative chars out of std::toupper.
bool equals_upper(std::string_view text, std::string_view upper) {
  return std::ranges::equal(
      text, upper, [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

// Returns a copy of the first entry whose name matches, so URI yields the same operator as IRI
// with its own argument bounds.
std::optional<Builtin> find_builtin(std::string_view name) {
  for (const auto& builtin : kBuiltins) {
    if (equals_upper(name, builtin.name)) return builtin;
  }
  return std::nullopt;
}

// Symbols win over builtins, and the first matching entry of each table wins.
std::string_view operator_name(Operator op) {
  for (const auto& symbol : kSymbols) {
    if (symbol.op == op) return symbol.name;
  }
  for (const auto& builtin : kBuiltins) {
    if (builtin.op == op) return builtin.name;
  }
  return "?";
}

}  // namespace query
