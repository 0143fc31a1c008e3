#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/rule.hpp"
#include "engine/compile/target.hpp"
#include "engine/constraints/constraint.hpp"
#include "engine/error.hpp"
#include "engine/functions/functions.hpp"
#include "engine/path/path.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

// One node shape or property shape of a compiled shapes graph.
struct Shape {
  rdf::Term node;
  std::optional<Path> path;            // property shapes only
  std::optional<rdf::Term> path_term;  // the sh:path value as written; present with path
  compile::Order order;
  std::vector<compile::Target> targets;
  std::vector<Constraint> constraints;
  std::vector<std::size_t> properties;  // shape indices of the sh:property values
  std::vector<compile::Rule> rules;     // sorted by order, then rule node text
  std::vector<rdf::Term> messages;
  std::string severity;  // the full severity IRI
  bool deactivated = false;
  // Whether a run evaluates this shape once for a focus node and reuses the outcome wherever
  // else it reaches the shape with that node (compile/reused_evaluations).
  bool reused = false;
  // Whether its evaluation can reach a shape that refers back to itself. A repetition skipped
  // below this shape then depends on how deep the descent already is, but only up to three
  // steps: a repetition within the evaluation lies at least two steps below where it began, and
  // no repetition needs more than six steps on the path to be seen.
  bool reaches_recursion = false;
};

// The executable form of one shapes graph, built once and then only read, by any number of
// threads at once. Shapes refer to one another by index into `shapes()`, which is ordered by the
// shape nodes' N-Triples texts. What runs against a data graph (validation, rule expansion, focus
// nodes) lives in execute/ and takes the compiled shapes by const reference.
class CompiledShapes {
 public:
  using Namespaces = std::vector<std::pair<std::string, std::string>>;

  static Result<CompiledShapes> compile_with_namespaces(rdf::Dataset dataset, bool advanced,
                                                        bool numeric_booleans,
                                                        Namespaces namespaces);

  // The shapes graph as it was passed in, before any rewrite.
  const rdf::Dataset& shapes_graph() const { return shapes_graph_; }
  const std::vector<Shape>& shapes() const { return shapes_; }
  // The walk order: shape indices by sh:order, ties in index order.
  const std::vector<std::size_t>& order() const { return order_; }
  const Functions& functions() const { return functions_; }
  const Namespaces& namespaces() const { return namespaces_; }

 private:
  rdf::Dataset shapes_graph_;
  std::vector<Shape> shapes_;
  std::vector<std::size_t> order_;
  Functions functions_;
  Namespaces namespaces_;
};

}  // namespace engine
