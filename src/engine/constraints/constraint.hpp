#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/constraints/integer_parameter.hpp"
#include "engine/constraints/shape_index.hpp"
#include "engine/error.hpp"
#include "engine/expression/node_expression.hpp"
#include "engine/pattern/pattern.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "engine/value/comparison.hpp"
#include "engine/value/datatype.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"
#include "structural_model/component.hpp"

namespace engine {

// The executable form of one constraint of a compiled shape. Everything that does not depend on
// the data is done when it is built: integers parsed, patterns and comparisons compiled, shape
// references resolved to indices, member sets hashed. Immutable; read by many threads at once.
struct Constraint {
  struct Expression {
    rdf::Term node;  // the sh:expression node
    NodeExpression expression;
    std::vector<rdf::Term> messages;  // the sh:message values of the expression node
  };
  struct Sparql {
    std::shared_ptr<const sparql::SparqlConstraint> constraint;
  };
  struct Count {
    constraints::IntegerParameter parameter;
    bool is_min;
  };
  struct HasValue {
    rdf::Term term;
  };
  struct Class {
    rdf::Term class_term;
  };
  struct Datatype {
    value::DatatypeTest test;
  };
  struct NodeKind {
    std::string_view kind;  // IRI, BlankNode, Literal, BlankNodeOrIRI, BlankNodeOrLiteral, ...
  };
  struct Pattern {
    std::shared_ptr<const engine::Pattern> pattern;
  };
  struct Range {
    std::string_view component;  // e.g. "MinInclusiveConstraintComponent"
    ComparisonQuery query;
  };
  struct Length {
    constraints::IntegerParameter parameter;
    bool is_min;
  };
  struct LanguageIn {
    std::vector<std::string> ranges;  // ASCII-lowercased, in list order
  };
  struct UniqueLang {};
  struct In {
    rdf::HashSet<rdf::Term> members;
  };
  struct Pair {
    rdf::Term predicate;
    std::string_view component;
    std::optional<ComparisonQuery> query;  // lessThan and lessThanOrEquals only
  };
  struct Logical {
    std::vector<std::size_t> shapes;
    std::string_view component;  // "NotConstraintComponent", "AndConstraintComponent", ...
  };
  struct Node {
    std::size_t shape;
  };
  struct Qualified {
    std::optional<constraints::IntegerParameter> min;
    std::optional<constraints::IntegerParameter> max;
    std::vector<std::size_t> siblings;
    std::size_t shape;
    bool disjoint;
  };
  struct Closed {
    rdf::HashSet<rdf::Term> allowed;  // predicate IRIs
  };

  using Form =
      std::variant<Expression, Sparql, Count, HasValue, Class, Datatype, NodeKind, Pattern, Range,
                   Length, LanguageIn, UniqueLang, In, Pair, Logical, Node, Qualified, Closed>;
  Form form;
};

namespace constraints {

// Lowers one SHACL Core component of a shape; nothing when the component constrains nothing
// (sh:uniqueLang false, sh:closed false).
Result<std::optional<Constraint>> lower_one(const rdf::Dataset& shapes, rdf::TermView shape,
                                            bool is_property, const ShapeIndex& index,
                                            shacl_structural_model::Component component);

}  // namespace constraints
}  // namespace engine
