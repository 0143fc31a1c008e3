#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/graph/shapes_blank_nodes.hpp"
#include "engine/path/path.hpp"
#include "engine/pattern/pattern.hpp"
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
// the shapes graph added in the named graph `shapes_graph`, built at most once per run (with
// `with_shapes_graph`) and only when some constraint reads ?shapesGraph. Every evaluation of the
// run binds ?shapesGraph to the same `shapes_graph` node, ShapesBlankNodes::graph_name. Their
// searches draw on the allowance of the call.
struct SparqlRunData {
  const rdf::Dataset& data;
  const rdf::Dataset* data_with_shapes = nullptr;
  rdf::Term shapes_graph;
  const Functions& functions;
  MatchAllowance& matching;
};

// The data with every quad of the shapes graph added to one named graph.
struct DataWithShapes {
  rdf::Dataset dataset;
  rdf::Term shapes_graph;  // a blank node that neither graph uses
};

// Copies the data once and adds the shapes graph to the copy; the copy serves a whole run. The
// shapes graph's blank nodes come in as their data-side nodes, apart from the data's own.
DataWithShapes with_shapes_graph(const rdf::Dataset& data, const rdf::Dataset& shapes,
                                 graph::ShapesBlankNodes& blank_nodes);

// Where the variables that evaluation reads sit in a solution of a lowered query, found once at
// lowering so that an evaluation does no lookups by name.
struct SolutionLayout {
  // A variable of the row key, with the two forms of its message placeholder.
  struct KeyColumn {
    std::size_t column;
    std::string question_placeholder;  // {?name}
    std::string dollar_placeholder;    // {$name}
  };

  std::size_t width = 0;
  // Every projected variable but currentShape and shapesGraph, by name in byte order.
  std::vector<KeyColumn> key;
  std::optional<std::size_t> this_column;
  std::optional<std::size_t> value_column;
  std::optional<std::size_t> path_column;
  std::optional<std::size_t> failure_column;

  static SolutionLayout of(std::span<const query::Variable> projection);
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
  SolutionLayout layout;
  // Whether two runs for the same nodes give the same rows (query::is_repeatable).
  bool repeatable = false;

  // Runs the constraint for a focus node (and, for an ASK validator, a value node) of `shape`:
  // one row per distinct solution, in solution order. `shape_messages` are the shape's own
  // sh:message values, which come before the constraint's. The shape node and the parameter
  // values are bound as the data sees them: a caller whose shapes graph gives blank nodes there
  // passes their data-side nodes, `shape` and `data_bindings` in place of `bindings`.
  Result<std::vector<SparqlRow>> evaluate(const SparqlRunData& run, rdf::TermView shape,
                                          rdf::TermView focus,
                                          std::span<const rdf::Term> shape_messages,
                                          std::optional<rdf::TermView> value,
                                          const Bindings* data_bindings = nullptr) const;
};

// An sh:sparql constraint of a shape; `path` is the shape's path, none for a node shape.
Result<SparqlConstraint> lower(const rdf::Dataset& shapes,
                               shacl_structural_model::SparqlConstraint constraint,
                               const Path* path, NamespacePairs namespaces);

// The validator of a SPARQL-based component applied with one binding of its parameters; an ASK
// validator becomes a SELECT that gives one row exactly when the ASK pattern has no solution.
Result<SparqlConstraint> lower_validator(const rdf::Dataset& shapes,
                                         shacl_structural_model::SparqlValidator validator,
                                         const Path* path, Bindings bindings, bool deactivated,
                                         std::optional<std::string> component,
                                         NamespacePairs namespaces);

}  // namespace sparql
}  // namespace engine
