/*
 * Compiles a constraint's comparison text into a one-row SELECT and evaluates it for each value
 * node. constraints::expression wraps the text as the ?ok column and parses it. It also looks for
 * a single order comparison of ?value with a constant or with ?other. value::expression compares
 * terms directly through values_compare when that form was found, and runs the query otherwise.
 */
#include "engine/value/comparison.hpp"

#include <string>
#include <utility>
#include <variant>

#include "query/functions/function_library.hpp"
#include "query/parser.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

// Only the four order operators qualify. Equality and every other operator stay on the query path.
bool is_order_operator(query::Operator op) {
  return op == query::Operator::Less || op == query::Operator::Greater ||
         op == query::Operator::LessOrEqual || op == query::Operator::GreaterOrEqual;
}

bool is_variable(const query::Expression& expression, std::string_view name) {
  const auto* variable = std::get_if<query::Variable>(&expression.value);
  return variable && variable->name == name;
}

// The comparison when the query selects `?value <op> constant` or `?value <op> ?other`.
std::optional<ComparisonQuery::Direct> direct_form(const query::Query& query) {
  // The parsed query must be a Project directly over an Extend that binds ?ok. Any other shape
  // falls back to running the query.
  const auto* project = std::get_if<query::Project>(&query.pattern.value);
  if (!project) return std::nullopt;
  const auto* extend = std::get_if<query::Extend>(&project->inner->value);
  if (!extend || extend->variable.name != "ok") return std::nullopt;
  const auto* operation = std::get_if<query::Operation>(&extend->expression.value);
  // ?value must be the left operand, so a text like "5 > ?value" is not recognized and is run as a
  // query.
  if (!operation || !is_order_operator(operation->op) || operation->operands.size() != 2 ||
      !is_variable(operation->operands[0], "value")) {
    return std::nullopt;
  }
  const query::Expression& right = operation->operands[1];
  // For example, "?value < ?other" gives Direct{Less, none}, and "?value <= 10" keeps the parsed
  // term 10 as the constant.
  if (is_variable(right, "other")) return ComparisonQuery::Direct{operation->op, std::nullopt};
  if (const auto* term = std::get_if<rdf::Term>(&right.value)) {
    return ComparisonQuery::Direct{operation->op, *term};
  }
  return std::nullopt;
}

// Only "true"^^xsd:boolean counts. "1", false, or an unbound ?ok all give false.
bool is_true(std::optional<rdf::TermView> ok) {
  return ok && *ok == rdf::TermView::typed("true", rdf::vocab::kXsdBoolean);
}

}  // namespace

namespace constraints {

Result<ComparisonQuery> expression(std::string_view expression_text) {
  // WHERE {} yields one empty solution, so the projection evaluates the expression exactly once.
  std::string text = "SELECT ?value ?other (";
  text.append(expression_text).append(" AS ?ok) WHERE {}");
  auto parsed = query::parse_query(text);
  if (!parsed) return fail(Error::invalid("Constraint expression: " + parsed.error().message));
  auto direct = direct_form(*parsed);
  return ComparisonQuery{query::PreparedQuery(std::move(*parsed)), std::move(direct)};
}

}  // namespace constraints

namespace value {

Result<bool> expression(const ComparisonQuery& comparison, const rdf::Dataset& dataset,
                        rdf::TermView value, std::optional<rdf::TermView> other) {
  if (!comparison.direct) return expression_by_query(comparison, dataset, value, other);
  const auto& direct = *comparison.direct;
  const std::optional<rdf::TermView> right =
      direct.constant ? std::optional<rdf::TermView>(direct.constant->view()) : other;
  // With neither a constant nor an other node there is nothing to compare, so the answer is false
  // rather than an error.
  if (!right) return false;
  const auto order = query::values_compare(value, *right);
  // An empty order means no comparison could be made, and that yields false, as an unbound ?ok
  // does.
  if (!order) return false;
  switch (direct.op) {
    case query::Operator::Less:
      return *order < 0;
    case query::Operator::Greater:
      return *order > 0;
    case query::Operator::LessOrEqual:
      return *order <= 0;
    // The default case stands for GreaterOrEqual, the only operator left after the three above,
    // since direct_form admits just the four order operators.
    default:
      return *order >= 0;
  }
}

Result<bool> expression_by_query(const ComparisonQuery& comparison, const rdf::Dataset& dataset,
                                 rdf::TermView value, std::optional<rdf::TermView> other) {
  // Bindings go onto a local PreparedQuery, since comparison is const and serves every value node.
  query::PreparedQuery run = comparison.prepared;
  run.bind({"value"}, rdf::Term(value));
  // When no other node is given, ?other is left unbound.
  if (other) run.bind({"other"}, rdf::Term(*other));
  auto results = run.execute(dataset);
  if (!results) return fail(Error::query(std::move(results.error())));
  auto* solutions = std::get_if<query::Solutions>(&*results);
  if (!solutions) return fail(Error::runtime("Constraint expression must return a solution"));
  // Only the first row is read. An absent row and a row that failed to be produced are reported as
  // two different errors.
  auto first = solutions->next();
  if (!first) return fail(Error::runtime("Constraint expression returned no row"));
  if (!*first) return fail(Error::query(std::move(first->error())));
  const auto& variables = solutions->variables();
  // ?ok is looked up by name, not by position. If it is not among the columns, the answer is
  // false.
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].name == "ok") return is_true((*first)->values[i]);
  }
  return false;
}

}  // namespace value

}  // namespace engine
