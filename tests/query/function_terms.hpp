#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/functions/function_library.hpp"
#include "rdf/term.hpp"

// Terms in a compact notation for tables of function calls: <iri>, _:label, "text",
// "text"@tag, "text"^^xsd:local or "text"^^<iri>. Quotes inside a text are not supported.
namespace query::testing {

inline constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema#";

inline rdf::Term term(std::string_view text) {
  if (text.starts_with('<')) return rdf::Term::iri(std::string(text.substr(1, text.size() - 2)));
  if (text.starts_with("_:")) return rdf::Term::blank(std::string(text.substr(2)));
  const auto close = text.rfind('"');
  std::string lexical(text.substr(1, close - 1));
  const auto rest = text.substr(close + 1);
  if (rest.starts_with('@'))
    return rdf::Term::tagged(std::move(lexical), std::string(rest.substr(1)));
  if (rest.starts_with("^^xsd:")) {
    return rdf::Term::typed(std::move(lexical), std::string(kXsd) + std::string(rest.substr(6)));
  }
  if (rest.starts_with("^^<")) {
    return rdf::Term::typed(std::move(lexical), std::string(rest.substr(3, rest.size() - 4)));
  }
  return rdf::Term::literal(std::move(lexical));
}

inline std::string notation(const rdf::Term& t) {
  if (t.is_iri()) return "<" + t.value() + ">";
  if (t.is_blank()) return "_:" + t.value();
  std::string out = "\"" + t.value() + "\"";
  if (!t.language().empty()) return out + "@" + t.language();
  if (t.datatype().empty()) return out;
  if (std::string_view(t.datatype()).starts_with(kXsd)) {
    return out + "^^xsd:" + t.datatype().substr(kXsd.size());
  }
  return out + "^^<" + t.datatype() + ">";
}

// A result in notation, or "error" for an expression error.
inline std::string notation(const std::optional<rdf::Term>& t) {
  return t ? notation(*t) : "error";
}

struct CallArguments {
  std::vector<rdf::Term> terms;
  std::vector<rdf::TermView> views;

  explicit CallArguments(const std::vector<std::string>& texts) {
    for (const auto& text : texts) terms.push_back(term(text));
    for (const auto& t : terms) views.push_back(t.view());
  }
};

// Calls a built-in on arguments in notation and returns its result in notation.
inline std::string call(Operator op, const std::vector<std::string>& args) {
  CallArguments arguments(args);
  FunctionContext context;
  return notation(call_builtin(op, arguments.views, context));
}

struct BuiltinCase {
  Operator op;
  std::vector<std::string> args;
  std::string expected;
};

}  // namespace query::testing
