/*
 * Checks and rewrites a constraint query's algebra in place through ConstraintQuery. pattern sends
 * basic graph patterns to rewrite_path_triples and every other node to check. check recurses
 * through child patterns and expressions, and expression descends into EXISTS, so the whole tree
 * is walked under one stack guard. The first failing step stops the walk. The converted path and
 * the ?shapesGraph flag are recorded on the object as the walk goes. ask_projection adds missing
 * prebound variables to the projection found beneath the solution modifiers.
 */
#include "engine/sparql/constraint_query.hpp"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/sparql/projection.hpp"
#include "query/walk.hpp"
#include "rdf/try.hpp"

namespace engine::sparql {

namespace {

constexpr std::string_view kPath = "PATH";
constexpr std::string_view kShapesGraph = "shapesGraph";
constexpr std::string_view kThis = "this";

Error path_outside_predicate() {
  return Error::invalid("$PATH is only valid in predicate position");
}

// These node kinds are rejected outright; refused gives each one its own message.
template <typename Node>
constexpr bool is_refused =
    std::is_same_v<Node, query::Minus> || std::is_same_v<Node, query::Values> ||
    std::is_same_v<Node, query::Service>;

template <typename Node>
Error refused() {
  if constexpr (std::is_same_v<Node, query::Minus>) {
    return Error::validation_failure("SPARQL constraints cannot use MINUS");
  } else if constexpr (std::is_same_v<Node, query::Values>) {
    return Error::validation_failure("SPARQL constraints cannot use VALUES");
  } else {
    return Error::validation_failure("SPARQL constraints cannot use SERVICE");
  }
}

bool is_path_predicate(const query::TriplePattern& triple) {
  const auto* variable = std::get_if<query::Variable>(&triple.predicate);
  return variable != nullptr && variable->name == kPath;
}

}  // namespace

void ask_projection(query::GraphPattern& pattern, std::span<const query::Variable> prebound) {
  query::GraphPattern& node = under_solution_modifiers(pattern, false);
  // Only a projection is widened; any other node there leaves the pattern unchanged.
  if (auto* projection = std::get_if<query::Project>(&node.value)) {
    append_missing(projection->variables, prebound);
  }
}

Result<void> ConstraintQuery::descend() const {
  // This runs on entry to every pattern and expression, so very deep nesting ends in an error
  // rather than unbounded recursion.
  if (guard_.exhausted()) return fail(Error::invalid("SPARQL query nested too deeply"));
  return {};
}

Result<void> ConstraintQuery::pattern(query::GraphPattern& pattern) {
  VB_TRY(descend());
  if (std::holds_alternative<query::Bgp>(pattern.value)) return rewrite_path_triples(pattern);
  return std::visit([this](auto& node) { return check(node); }, pattern.value);
}

template <typename Node>
Result<void> ConstraintQuery::check(Node& node) {
  using query::GraphPattern;
  // result starts as success; once a step fails, then skips every later step, so the first error
  // is the one returned.
  Result<void> result;
  // Runs the steps in order until one fails.
  const auto then = [&result](auto&& step) {
    if (result) result = step();
  };
  // sub and expr wrap a recursive call in a lambda so that it runs only while result is still a
  // success.
  const auto sub = [this](GraphPattern& child) {
    return [this, &child] { return pattern(child); };
  };
  const auto expr = [this](query::Expression& e) { return [this, &e] { return expression(e); }; };

  if constexpr (std::is_same_v<Node, query::PathPattern>) {
    then([&] { return term_position(node.subject); });
    then([&] { return term_position(node.object); });
  } else if constexpr (std::is_same_v<Node, query::Join> || std::is_same_v<Node, query::Union>) {
    then(sub(*node.left));
    then(sub(*node.right));
  } else if constexpr (std::is_same_v<Node, query::LeftJoin>) {
    then(sub(*node.left));
    then(sub(*node.right));
    // The optional join condition is checked after both sides.
    if (node.condition) then(expr(*node.condition));
  } else if constexpr (std::is_same_v<Node, query::Lateral>) {
    // LATERAL fails before any of its operands are checked.
    return fail(Error::unsupported("SPARQL LATERAL extension"));
  } else if constexpr (std::is_same_v<Node, query::Filter>) {
    then(expr(node.condition));
    then(sub(*node.inner));
  } else if constexpr (std::is_same_v<Node, query::Graph>) {
    then([&] { return term_position(node.name); });
    then(sub(*node.inner));
  } else if constexpr (std::is_same_v<Node, query::Extend>) {
    then([&] { return assignment(node.variable); });
    then(expr(node.expression));
    then(sub(*node.inner));
  } else if constexpr (is_refused<Node>) {
    return fail(refused<Node>());
  } else if constexpr (std::is_same_v<Node, query::OrderBy>) {
    for (auto& condition : node.conditions) then(expr(condition.expression));
    then(sub(*node.inner));
  } else if constexpr (std::is_same_v<Node, query::Project>) {
    const auto is_this = [](const query::Variable& v) { return v.name == kThis; };
    // This test comes before the projected variables are checked, so a SELECT without ?this fails
    // with this message even if it also projects $PATH.
    if (std::ranges::none_of(node.variables, is_this)) {
      return fail(
          Error::validation_failure("Every SELECT in a SPARQL constraint must project ?this"));
    }
    for (const auto& variable : node.variables) then([&] { return term_variable(variable); });
    append_missing(node.variables, prebound_);
    then(sub(*node.inner));
  } else if constexpr (std::is_same_v<Node, query::Distinct> ||
                       std::is_same_v<Node, query::Reduced> || std::is_same_v<Node, query::Slice>) {
    // These modifiers add no variables or expressions of their own, so only the inner pattern is
    // checked.
    then(sub(*node.inner));
  } else if constexpr (std::is_same_v<Node, query::Group>) {
    for (auto& binding : node.aggregates) {
      // An aggregate's result variable is bound by the query, so it may not be a prebound variable
      // or $PATH.
      then([&] { return assignment(binding.variable); });
      if (binding.aggregate.argument) then(expr(*binding.aggregate.argument));
    }
    then(sub(*node.inner));
  }
  // Basic graph patterns are rewritten by rewrite_path_triples before the visit.
  return result;
}

// Triples whose predicate is $PATH leave the basic graph pattern and join it, in order, as path
// patterns over the shape's path: Join(Join(BGP, path1), path2).
Result<void> ConstraintQuery::rewrite_path_triples(query::GraphPattern& pattern) {
  auto& bgp = std::get<query::Bgp>(pattern.value);
  bool has_path = false;
  // The first pass checks every triple before anything is moved, so a failure leaves the basic
  // graph pattern untouched.
  for (const query::TriplePattern& triple : bgp.triples) {
    VB_TRY(term_position(triple.subject));
    VB_TRY(term_position(triple.object));
    if (is_path_predicate(triple)) {
      VB_TRY(sparql_path());
      has_path = true;
    } else if (const auto* variable = std::get_if<query::Variable>(&triple.predicate)) {
      // A predicate variable is not a term position, so it is not checked here; only a
      // ?shapesGraph use is recorded.
      if (variable->name == kShapesGraph) uses_shapes_graph_ = true;
    }
  }
  // Without a $PATH triple the basic graph pattern stays as written.
  if (!has_path) return {};
  std::vector<query::TriplePattern> triples = std::move(bgp.triples);
  query::GraphPattern rewritten{query::Bgp{}};
  auto& kept = std::get<query::Bgp>(rewritten.value).triples;
  std::vector<query::PathPattern> paths;
  for (query::TriplePattern& triple : triples) {
    if (!is_path_predicate(triple)) {
      kept.push_back(std::move(triple));
      continue;
    }
    // Each $PATH triple gets its own copy of the path that the first pass converted and cached.
    paths.push_back({std::move(triple.subject), *sparql_path_, std::move(triple.object)});
  }
  // The joins nest leftward in input order; if every triple used $PATH, the innermost operand is
  // an empty basic graph pattern.
  for (query::PathPattern& path : paths) {
    rewritten = query::GraphPattern{
        query::Join{std::move(rewritten), query::GraphPattern{std::move(path)}}};
  }
  pattern = std::move(rewritten);
  return {};
}

Result<const query::PropertyPath*> ConstraintQuery::sparql_path() {
  // $PATH needs a property shape's path; a node shape passes null.
  if (path_ == nullptr) return fail(Error::invalid("$PATH requires a property shape"));
  // The path is converted once and cached, so later $PATH triples reuse it and a conversion error
  // is reported at the first use.
  if (!sparql_path_) {
    auto converted = VB_TRY(path_->sparql());
    sparql_path_ = std::move(converted);
  }
  return &*sparql_path_;
}

Result<void> ConstraintQuery::term_variable(const query::Variable& variable) {
  // $PATH as subject, object, graph name, projected variable or expression operand is rejected
  // here.
  if (variable.name == kPath) return fail(path_outside_predicate());
  if (variable.name == kShapesGraph) uses_shapes_graph_ = true;
  return {};
}

Result<void> ConstraintQuery::term_position(const query::TermPattern& position) {
  if (const auto* variable = std::get_if<query::Variable>(&position))
    return term_variable(*variable);
  return {};
}

Result<void> ConstraintQuery::expression(query::Expression& expression) {
  VB_TRY(descend());
  // A variable expression reads the variable, so it is checked like a term.
  if (const auto* variable = std::get_if<query::Variable>(&expression.value)) {
    return term_variable(*variable);
  }
  // EXISTS patterns get the same checks and $PATH rewriting as the main pattern.
  if (auto* exists = std::get_if<query::Exists>(&expression.value))
    return pattern(*exists->pattern);
  Result<void> result;
  // Operands are visited in turn, and the callback does nothing after the first failure.
  query::for_each_operand(expression, [&](query::Expression& operand) {
    if (result) result = this->expression(operand);
  });
  return result;
}

Result<void> ConstraintQuery::assignment(const query::Variable& variable) const {
  // Binding a prebound variable inside the query would replace the value supplied for it.
  if (std::ranges::find(prebound_, variable) != prebound_.end()) {
    return fail(
        Error::validation_failure("SPARQL cannot rebind prebound variable ?" + variable.name));
  }
  if (variable.name == kPath) return fail(path_outside_predicate());
  return {};
}

}  // namespace engine::sparql
