#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compile/rule.hpp"
#include "engine/compile/target.hpp"
#include "engine/constraints/constraint.hpp"
#include "engine/display/display.hpp"
#include "engine/error.hpp"
#include "engine/execute/evaluation.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/violation.hpp"
#include "engine/functions/functions.hpp"
#include "engine/graph/report_clones.hpp"
#include "engine/graph/shapes_blank_nodes.hpp"
#include "engine/path/path.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine {

class RunData;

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
// shape nodes' N-Triples texts.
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

  // Focus nodes and the target questions.

  // The focus nodes of targets over the data, without duplicates, sorted by N-Triples text.
  // SPARQL-based targets select nothing unless `advanced` is set.
  Result<std::vector<rdf::Term>> focus_nodes_with_advanced(std::span<const compile::Target> targets,
                                                           const rdf::Dataset& data,
                                                           bool advanced) const;
  // The focus nodes a validation or expansion uses for one shape, after the caller's
  // focus_nodes and use_shapes settings, as ids of the run's data.
  Result<std::vector<rdf::TermId>> selected_focus_ids(std::span<const compile::Target> targets,
                                                      RunData& run, const Options& options) const;
  // The focus nodes of the shape whose node has this N-Triples text.
  Result<std::vector<rdf::Term>> shape_focus_nodes(std::string_view shape, const rdf::Dataset& data,
                                                   bool advanced) const;
  // Which active node shapes target which data nodes; the shapes of each node sorted by text.
  using TargetingIndex = rdf::HashMap<rdf::Term, std::vector<rdf::Term>>;
  Result<TargetingIndex> targeting_index(const rdf::Dataset& data,
                                         const rdf::HashSet<rdf::Term>& skip) const;

  // Evaluation of shapes for focus nodes.

  // Evaluates one shape for one focus node, appending a Violation per failed test.
  Result<void> evaluate_inner(std::size_t shape, rdf::TermId focus, RunData& run,
                              std::vector<Violation>& out, Evaluation& evaluation) const;
  // Evaluates one shape for each focus node in order, with the batch hint set for them.
  Result<void> evaluate_batch(std::size_t shape, std::span<const rdf::TermId> focus, RunData& run,
                              std::vector<Violation>& out, Evaluation& evaluation) const;
  // The batch hint of one shape's evaluations for these focus nodes: set for a shape with a
  // qualified value shape and two or more focus nodes.
  std::optional<BatchHint> batch_hint(std::size_t shape, std::span<const rdf::TermId> focus,
                                      RunData& run, const Evaluation& evaluation) const;

  // Validation, the report, and rule expansion.

  // Applies the rules to the data (which keeps the triples they add), validates it, and writes the
  // report graph and text.
  Result<ValidationOutcome> validate(rdf::Dataset& data, const Options& options) const;

  // Writes one result (and its details) under `parent` into the report graph, and appends its
  // block to `text`. `link` is "result" or "detail".
  Result<void> write_result(rdf::Dataset& report, const rdf::Term& parent, std::string_view link,
                            const Violation& violation, const rdf::Dataset& data, std::string& text,
                            graph::ReportClones& clones, const Display& display) const;

  // Adds what the rules infer to the data's default graph; returns the recursion warnings of the
  // rules' conditions and filter shapes.
  Result<std::vector<std::string>> expand_rules(rdf::Dataset& data, const Options& options) const;

 private:
  // The same within a validation, whose shapes-graph blank nodes stay the same data-side nodes
  // from the rules to the report.
  Result<std::vector<std::string>> expand_rules(rdf::Dataset& data, const Options& options,
                                                graph::ShapesBlankNodes& blank_nodes) const;
  Result<std::vector<std::string>> expand_rules_inner(rdf::Dataset& working, const Options& options,
                                                      graph::ShapesBlankNodes& blank_nodes) const;

  // One rule of a shape over every focus node; true when it added a triple the data lacked.
  Result<bool> run_rule(std::size_t shape, const compile::Rule& rule, rdf::Dataset& working,
                        const Options& options, Evaluation& evaluation,
                        graph::ShapesBlankNodes& blank_nodes) const;
  // focus_nodes_with_advanced for one of several questions of a call.
  Result<std::vector<rdf::Term>> focus_terms(std::span<const compile::Target> targets,
                                             const rdf::Dataset& data, bool advanced,
                                             graph::ShapesBlankNodes& blank_nodes) const;

 public:
 private:
  rdf::Dataset shapes_graph_;
  std::vector<Shape> shapes_;
  std::vector<std::size_t> order_;
  Functions functions_;
  Namespaces namespaces_;
};

}  // namespace engine
