/*
 * Models SHACL node expressions as a tree. Each NodeExpression pairs the graph node it was read
 * from with an ExpressionKind variant. The path, filter-shape, function, union and intersection
 * forms of that variant nest further expressions, and the constant form needs no data beyond the
 * node itself. Path and FilterShape reach their nested expression through rdf::Box, while
 * Function, Union and Intersection hold vectors of them. ExpressionConstraint pairs one expression
 * with its messages. Equality is memberwise throughout, so two expressions compare equal only when
 * their nodes and whole subtrees match.
 */
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rdf/box.hpp"
#include "rdf/term.hpp"
#include "structural_model/iri.hpp"
#include "structural_model/path.hpp"

namespace shacl_structural_model {

// Declared ahead so that the forms inside ExpressionKind can name nested expressions before
// NodeExpression is complete.
struct NodeExpression;

struct ExpressionKind {
  struct This {
    friend bool operator==(const This&, const This&) = default;
  };
  // The constant is the expression's node itself.
  struct Constant {
    friend bool operator==(const Constant&, const Constant&) = default;
  };
  struct Path {
    std::optional<rdf::Term> path_term;
    ShaclPath path;
    std::optional<rdf::Box<NodeExpression>> nodes;
    friend bool operator==(const Path&, const Path&) = default;
  };
  struct FilterShape {
    rdf::Term shape;
    rdf::Box<NodeExpression> nodes;
    friend bool operator==(const FilterShape&, const FilterShape&) = default;
  };
  struct Function {
    Iri function;
    std::vector<NodeExpression> arguments;
    friend bool operator==(const Function&, const Function&) = default;
  };
  struct Union {
    std::vector<NodeExpression> members;
    friend bool operator==(const Union&, const Union&) = default;
  };
  struct Intersection {
    std::vector<NodeExpression> members;
    friend bool operator==(const Intersection&, const Intersection&) = default;
  };

  std::variant<This, Constant, Path, FilterShape, Function, Union, Intersection> value;
  friend bool operator==(const ExpressionKind&, const ExpressionKind&) = default;
};

struct NodeExpression {
  rdf::Term node;  // the expression node as written in the graph
  ExpressionKind kind;
  friend bool operator==(const NodeExpression&, const NodeExpression&) = default;
};

struct ExpressionConstraint {
  NodeExpression expression;
  // The sh:message values of the expression node, taken as they are.
  std::vector<rdf::Term> messages;
  friend bool operator==(const ExpressionConstraint&, const ExpressionConstraint&) = default;
};

}  // namespace shacl_structural_model
