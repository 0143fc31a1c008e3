// The rewriting of built-in REGEX and REPLACE calls into calls of the internal functions.
#include <type_traits>
#include <variant>

#include "engine/sparql_regex/regex_functions.hpp"
#include "query/walk.hpp"

namespace engine {

void RegexFunctions::pattern(query::GraphPattern& pattern) {
  query::for_each_expression(pattern, [this](query::Expression& e) { expression(e); });
  query::for_each_child_pattern(pattern, [this](query::GraphPattern& p) { this->pattern(p); });
}

void RegexFunctions::expression(query::Expression& expression) {
  query::for_each_operand(expression, [this](query::Expression& e) { this->expression(e); });
  if (auto* exists = std::get_if<query::Exists>(&expression.value)) {
    pattern(*exists->pattern);
    return;
  }
  const auto redirect = [&](std::string_view iri, auto& call) {
    expression.value = query::FunctionCall{std::string(iri), std::move(call.arguments)};
    uses_regex = true;
  };
  if (auto* regex = std::get_if<query::Regex>(&expression.value)) {
    redirect(kInternalRegexIri, *regex);
  } else if (auto* replace = std::get_if<query::Replace>(&expression.value)) {
    redirect(kInternalReplaceIri, *replace);
  }
}

}  // namespace engine
