#pragma once

#include <memory>
#include <variant>

#include "engine/error.hpp"
#include "engine/sparql/native_query.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/sparql.hpp"
#include "structural_model/target.hpp"

namespace engine::compile {

// A target of a compiled shape: what selects its focus nodes in a data graph.
struct Target {
  struct Node {
    rdf::Term term;
  };
  // sh:targetClass, or the shape itself when it is also a class.
  struct Class {
    rdf::Term class_term;
  };
  struct SubjectsOf {
    rdf::Term predicate;
  };
  struct ObjectsOf {
    rdf::Term predicate;
  };
  // An sh:SPARQLTarget, or a custom target with its parameter values bound.
  struct Sparql {
    std::shared_ptr<const NativeQuery> query;  // a SELECT whose ?this are the focus nodes
    sparql::Bindings bindings;
  };
  using Form = std::variant<Node, Class, SubjectsOf, ObjectsOf, Sparql>;
  Form form;
};

enum class QueryKind { Select, Construct };

Result<Target> lower_target(const rdf::Dataset& shapes, shacl_structural_model::Target target,
                            sparql::NamespacePairs namespaces);

// The SPARQL text of a target (SELECT) or a rule (CONSTRUCT), checked, prefixed and parsed, before
// preparation; for callers that rewrite it further.
Result<query::Query> parse_query(const rdf::Dataset& shapes,
                                 const shacl_structural_model::SparqlQuery& text, QueryKind kind,
                                 sparql::NamespacePairs namespaces);

// The SPARQL text of a target (SELECT) or a rule (CONSTRUCT), checked, prefixed, parsed and
// prepared; a CONSTRUCT's pattern is made to project ?this so the focus node can be bound.
Result<NativeQuery> query(const rdf::Dataset& shapes,
                          const shacl_structural_model::SparqlQuery& text, QueryKind kind,
                          sparql::NamespacePairs namespaces);

}  // namespace engine::compile
