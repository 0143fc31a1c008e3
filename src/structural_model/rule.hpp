/*
 * Models SHACL rules. A ShaclRule carries its node, optional order, condition shapes, deactivation
 * flag and a list of bodies. Each body is either a SPARQL construct query or a boxed triple rule
 * whose subject, predicate and object are node expressions. Equality is memberwise throughout.
 */
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rdf/box.hpp"
#include "rdf/term.hpp"
#include "structural_model/expression.hpp"
#include "structural_model/sparql.hpp"

namespace shacl_structural_model {

struct TripleRule {
  NodeExpression subject;
  NodeExpression predicate;
  NodeExpression object;
  friend bool operator==(const TripleRule&, const TripleRule&) = default;
};

struct RuleKind {
  // The query text is an sh:construct value.
  struct Sparql {
    SparqlQuery query;
    friend bool operator==(const Sparql&, const Sparql&) = default;
  };
  struct Triple {
    rdf::Box<TripleRule> rule;
    friend bool operator==(const Triple&, const Triple&) = default;
  };
  std::variant<Sparql, Triple> value;
  friend bool operator==(const RuleKind&, const RuleKind&) = default;
};

struct ShaclRule {
  rdf::Term node;
  std::optional<rdf::Term> order;
  // The sh:condition shapes, RDF lists flattened.
  std::vector<rdf::Term> conditions;
  std::vector<RuleKind> bodies;
  bool deactivated = false;
  friend bool operator==(const ShaclRule&, const ShaclRule&) = default;
};

}  // namespace shacl_structural_model
