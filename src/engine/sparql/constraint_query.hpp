#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/error.hpp"
#include "engine/path/path.hpp"
#include "query/algebra.hpp"
#include "rdf/stack_guard.hpp"

namespace engine::sparql {

// The checks a SPARQL-based constraint query must pass, made on its algebra in place: no
// construct that would escape the prebound variables (MINUS, VALUES, SERVICE, LATERAL, an
// assignment to a prebound variable, a SELECT that hides ?this), $PATH only as a predicate, where
// it becomes the shape's property path, and every SELECT made to show the prebound variables so
// that the values given to them reach every level of the query.
class ConstraintQuery {
 public:
  // `prebound` in binding order; `path` is the owning shape's path, none for a node shape.
  ConstraintQuery(std::vector<query::Variable> prebound, const Path* path)
      : prebound_(std::move(prebound)), path_(path) {}

  Result<void> pattern(query::GraphPattern& pattern);
  Result<void> expression(query::Expression& expression);
  // A variable that the query binds itself.
  Result<void> assignment(const query::Variable& variable) const;

  const std::vector<query::Variable>& prebound() const { return prebound_; }
  // Whether the query reads ?shapesGraph anywhere.
  bool uses_shapes_graph() const { return uses_shapes_graph_; }

 private:
  template <typename Node>
  Result<void> check(Node& node);
  Result<void> rewrite_path_triples(query::GraphPattern& pattern);
  // A variable used as a term: subject, object, graph name, projected or read by an expression.
  Result<void> term_variable(const query::Variable& variable);
  Result<void> term_position(const query::TermPattern& position);
  Result<const query::PropertyPath*> sparql_path();
  Result<void> descend() const;

  std::vector<query::Variable> prebound_;
  const Path* path_;
  std::optional<query::PropertyPath> sparql_path_;
  bool uses_shapes_graph_ = false;
  rdf::StackGuard guard_;
};

// For the ASK form of a validator: when the pattern is a SELECT under DISTINCT, REDUCED or a
// slice, it is made to project the prebound variables it lacks.
void ask_projection(query::GraphPattern& pattern, std::span<const query::Variable> prebound);

}  // namespace engine::sparql
