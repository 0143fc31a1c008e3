#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/constraints/shape_index.hpp"
#include "engine/error.hpp"
#include "engine/expression/node_expression.hpp"
#include "engine/functions/parameter_order.hpp"
#include "engine/sparql/native_query.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/rule.hpp"

namespace engine::compile {

// An sh:order value of a shape or rule: exact, compared by numeric value, 0 when absent.
using Order = functions::ParameterOrder;

// A SHACL rule of a compiled shape.
struct Rule {
  struct Triple {
    NodeExpression subject;
    NodeExpression predicate;
    NodeExpression object;
  };

  rdf::Term node;
  Order order;
  std::vector<std::size_t> conditions;  // shape indices
  std::vector<NativeQuery> queries;     // prepared CONSTRUCT queries, one per sh:construct
  std::optional<Triple> triple;         // the body of a triple rule
  bool deactivated = false;
};

Result<Rule> lower_rule(const rdf::Dataset& shapes, shacl_structural_model::ShaclRule rule,
                        const ShapeIndex& index, sparql::NamespacePairs namespaces);

// Sorts the rules of one shape: by order, then by the N-Triples text of the rule node.
void sort_rules(std::vector<Rule>& rules);

// The value of an sh:order term; `context` (the shape or rule node) is named in messages.
Result<Order> order(const std::optional<rdf::Term>& term, rdf::TermView context);

}  // namespace engine::compile
