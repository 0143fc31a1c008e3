// The rewriting of built-in REGEX and REPLACE calls into calls of the internal functions.
#include <variant>
#include <vector>

#include "engine/sparql_regex/regex_functions.hpp"
#include "query/walk.hpp"

namespace engine {

namespace {

// A node still to rewrite. The walk keeps its own list rather than recursing, because it cannot
// fail and a query's tree may be taller than the thread's stack allows.
using Pending = std::variant<query::GraphPattern*, query::Expression*>;

}  // namespace

void RegexFunctions::pattern(query::GraphPattern& pattern) {
  redirect_from(&pattern);
}

void RegexFunctions::expression(query::Expression& expression) {
  redirect_from(&expression);
}

void RegexFunctions::redirect_from(std::variant<query::GraphPattern*, query::Expression*> root) {
  std::vector<Pending> pending = {root};
  const auto add_expression = [&pending](query::Expression& e) { pending.emplace_back(&e); };
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (auto* const* pattern = std::get_if<query::GraphPattern*>(&next)) {
      query::for_each_expression(**pattern, add_expression);
      query::for_each_child_pattern(
          **pattern, [&pending](query::GraphPattern& p) { pending.emplace_back(&p); });
      continue;
    }
    query::Expression& expression = *std::get<query::Expression*>(next);
    // Moving the argument list below keeps its elements where they are.
    query::for_each_operand(expression, add_expression);
    if (auto* exists = std::get_if<query::Exists>(&expression.value)) {
      pending.emplace_back(&*exists->pattern);
      continue;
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
}

}  // namespace engine
