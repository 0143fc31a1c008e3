// Stand-in until the function library lands: enough to exercise the evaluator.
#include <charconv>

#include "query/functions/function_library.hpp"

namespace query {

namespace {
// Datatypes are matched by exact comparison of the term's datatype text with these IRIs.
constexpr std::string_view kInteger = "http://www.w3.org/2001/XMLSchema#integer";
constexpr std::string_view kBoolean = "http://www.w3.org/2001/XMLSchema#boolean";
// Reads only literals typed exactly as xsd:integer; a leading "+" or a value outside the range of
// long long makes from_chars fail, and the result is then empty.
std::optional<long long> integer(rdf::TermView t) {
  if (t.datatype != kInteger) return std::nullopt;
  long long v = 0;
  auto [p, e] = std::from_chars(t.value.data(), t.value.data() + t.value.size(), v);
  if (e != std::errc()) return std::nullopt;
  return v;
}
rdf::Term boolean(bool b) {
  return rdf::Term::typed(b ? "true" : "false", std::string(kBoolean));
}
}  // namespace

std::optional<rdf::Term> call_builtin(Operator op, std::span<const rdf::TermView> args,
                                      FunctionContext&) {
  switch (op) {
    case Operator::Equal:
    case Operator::NotEqual: {
      // Equality and its negation share one values_equal call, and a type error stays empty.
      auto r = values_equal(args[0], args[1]);
      if (!r) return std::nullopt;
      return boolean(op == Operator::Equal ? *r : !*r);
    }
    case Operator::Less:
    case Operator::Greater:
    case Operator::LessOrEqual:
    case Operator::GreaterOrEqual: {
      auto c = values_compare(args[0], args[1]);
      if (!c) return std::nullopt;
      // The comparison result is -1, 0 or 1 for integers and any sign from string compare for
      // simple literals.
      bool r = op == Operator::Less          ? *c < 0
               : op == Operator::Greater     ? *c > 0
               : op == Operator::LessOrEqual ? *c <= 0
                                             : *c >= 0;
      return boolean(r);
    }
    case Operator::Add:
    case Operator::Subtract:
    case Operator::Multiply:
    case Operator::Divide: {
      auto a = integer(args[0]), b = integer(args[1]);
      if (!a || !b) return std::nullopt;
      // Both operands must be xsd:integer literals. Division truncates toward zero, so -7 / 2
      // gives -3.
      long long r = op == Operator::Add        ? *a + *b
                    : op == Operator::Subtract ? *a - *b
                    : op == Operator::Multiply ? *a * *b
                                               : (*b ? *a / *b : 0);
      return rdf::Term::typed(std::to_string(r), std::string(kInteger));
    }
    case Operator::SameTerm:
      // sameTerm compares the terms themselves, so "1" and "01" as integers are not the same term.
      return boolean(args[0] == args[1]);
    case Operator::IsIri:
      return boolean(args[0].is_iri());
    case Operator::IsBlank:
      return boolean(args[0].is_blank());
    case Operator::IsLiteral:
      return boolean(args[0].is_literal());
    case Operator::Str:
      // STR of a blank node is an error; an IRI or a literal yields its text as a simple literal.
      if (args[0].is_blank()) return std::nullopt;
      return rdf::Term::literal(std::string(args[0].value));
    default:
      return std::nullopt;
  }
}
std::optional<rdf::Term> call_function_iri(std::string_view, std::span<const rdf::TermView>) {
  return std::nullopt;
}
std::optional<rdf::Term> call_regex(std::span<const rdf::TermView>) {
  return std::nullopt;
}
std::optional<rdf::Term> call_replace(std::span<const rdf::TermView>) {
  return std::nullopt;
}
std::optional<bool> effective_boolean_value(rdf::TermView t) {
  // Only the text "true" or "1" counts as true for a boolean, integers are true when nonzero,
  // simple literals when non-empty, and all other terms have no value.
  if (t.datatype == kBoolean) return t.value == "true" || t.value == "1";
  if (auto i = integer(t)) return *i != 0;
  if (t.is_simple_literal()) return !t.value.empty();
  return std::nullopt;
}
// Integers compare by value, so "01" equals "1". Identical terms are equal, and two literals are a
// type error when the first has a datatype that differs from the second's; every other pair is
// unequal.
std::optional<bool> values_equal(rdf::TermView a, rdf::TermView b) {
  if (auto x = integer(a), y = integer(b); x && y) return *x == *y;
  if (a == b) return true;
  if (a.is_literal() && b.is_literal() && !a.datatype.empty() && a.datatype != b.datatype)
    return std::nullopt;
  return false;
}
// Integers order by value and simple literals by their text; any other pair has no order.
std::optional<int> values_compare(rdf::TermView a, rdf::TermView b) {
  if (auto x = integer(a), y = integer(b); x && y) return *x < *y ? -1 : *x > *y;
  if (a.is_simple_literal() && b.is_simple_literal()) return a.value.compare(b.value);
  return std::nullopt;
}
// Blank nodes sort before IRIs, which sort before literals. Within a rank, values_compare decides
// when it can, so "2" sorts before "10" as integers, and otherwise the value text decides.
int order_compare(rdf::TermView a, rdf::TermView b) {
  auto rank = [](rdf::TermView t) { return t.is_blank() ? 0 : t.is_iri() ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (auto c = values_compare(a, b)) return *c;
  return a.value < b.value ? -1 : a.value > b.value;
}

}  // namespace query
