#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/path/path.hpp"
#include "engine/sparql/native_query.hpp"
#include "query/algebra.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/sparql.hpp"

namespace engine {

class Functions;

namespace sparql {

// (SPARQL variable, value) pairs bound when a query runs, in binding order.
using Bindings = std::vector<std::pair<query::Variable, rdf::Term>>;
// The caller's (prefix, namespace) pairs for the PREFIX block of a query.
using NamespacePairs = std::span<const std::pair<std::string, std::string>>;

// One result row of a SPARQL-based constraint run.
struct SparqlRow {
  rdf::Term this_node;
  std::optional<rdf::Term> value;
  std::optional<rdf::Term> path;
  std::vector<rdf::Term> messages;  // simple literals, instantiated
};

// What one validation run gives every SPARQL-based constraint: the data, and the same data with
// the shapes graph added in the named graph `shapes_graph`, built at most once per run and only
// when some constraint reads ?shapesGraph.
struct SparqlRunData {
  const rdf::Dataset& data;
  const rdf::Dataset* data_with_shapes = nullptr;
  rdf::Term shapes_graph;  // a fresh blank node
  const Functions& functions;
};

// A SPARQL-based constraint (sh:sparql) or the validator of a SPARQL-based constraint component
// applied with one binding of its parameters, lowered into a SELECT query. Immutable; shared.
struct SparqlConstraint {
  rdf::Term node;  // the sh:sparql node or the validator node
  NativeQuery query;
  std::vector<rdf::Term> messages;
  std::optional<std::string> component;  // the component IRI; none for sh:sparql
  Bindings bindings;
  bool deactivated = false;
  bool uses_shapes_graph = false;
  bool is_ask = false;

  // Runs the constraint for a focus node (and, for an ASK validator, a value node) of `shape`.
  // `shape_messages` are the shape's own sh:message values.
  Result<std::vector<SparqlRow>> evaluate(const SparqlRunData& run, rdf::TermView shape,
                                          rdf::TermView focus,
                                          std::span<const rdf::Term> shape_messages,
                                          std::optional<rdf::TermView> value) const;
};

// An sh:sparql constraint of a shape; `path` is the shape's path, none for a node shape.
Result<SparqlConstraint> lower(const rdf::Dataset& shapes,
                               shacl_structural_model::SparqlConstraint constraint,
                               const Path* path, NamespacePairs namespaces);

Result<SparqlConstraint> lower_validator(const rdf::Dataset& shapes,
                                         shacl_structural_model::SparqlValidator validator,
                                         const Path* path, Bindings bindings, bool deactivated,
                                         std::optional<std::string> component,
                                         NamespacePairs namespaces);

}  // namespace sparql
}  // namespace engine
