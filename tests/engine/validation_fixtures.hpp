#pragma once

// Compiled shapes from a Turtle fixture, evaluated over data the way a validation run does, with
// the results as short texts that compare as sets.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/constraint_evaluation.hpp"
#include "engine/execute/evaluation.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/execute/violation.hpp"
#include "graph_fixtures.hpp"

namespace engine::fixtures {

inline CompiledShapes compiled(std::string_view shapes, bool advanced = true) {
  auto result = CompiledShapes::compile_with_namespaces(trig(shapes), advanced, false, {});
  EXPECT_TRUE(result) << result.error().display();
  // value() throws on a failure, which ends the test instead of reading an empty object.
  return std::move(result).value();
}

inline std::size_t shape_index(const CompiledShapes& shapes, std::string_view node) {
  const rdf::Term wanted = term(node);
  const auto& all = shapes.shapes();
  const auto found = std::ranges::find_if(all, [&](const Shape& s) { return s.node == wanted; });
  EXPECT_NE(found, all.end()) << node;
  return static_cast<std::size_t>(found - all.begin());
}

inline std::string optional_text(const std::optional<rdf::Term>& t) {
  return t ? prefixed(t->view()) : "-";
}

// "Component focus value path", the component without the SHACL namespace, terms with the
// fixture prefixes; the details follow in braces.
inline std::string shown(const Violation& v) {
  std::string component = v.component;
  if (component.starts_with(rdf::vocab::kSh)) component.erase(0, rdf::vocab::kSh.size());
  std::string out = component + " " + prefixed(v.focus.view()) + " " + optional_text(v.value) +
                    " " + optional_text(v.path);
  if (!v.details.empty()) {
    std::multiset<std::string> details;
    for (const Violation& detail : v.details.results()) details.insert(shown(detail));
    out += " {";
    for (const std::string& d : details) out += " " + d + ";";
    out += " }";
  }
  return out;
}

using Shown = std::multiset<std::string>;

inline Shown shown(const std::vector<Violation>& results) {
  Shown out;
  for (const Violation& v : results) out.insert(shown(v));
  return out;
}

// One shape evaluated for focus nodes over data, as `evaluate_batch` does in a validation run.
struct BatchRun {
  std::vector<Violation> results;
  std::vector<std::string> warnings;
  std::optional<Error> error;
};

inline BatchRun run_batch(const CompiledShapes& shapes, std::string_view shape,
                          const std::vector<std::string_view>& focus, rdf::Dataset& data,
                          std::uint64_t max_depth = 50) {
  graph::ShapesBlankNodes blank_nodes(shapes.shapes_graph());
  MatchAllowance matching;
  RunData run(shapes, data, blank_nodes, matching);
  std::vector<rdf::TermId> ids;
  for (std::string_view node : focus) ids.push_back(run.intern(term(node)));
  OutputBound output;
  Evaluation evaluation(max_depth, output);
  BatchRun out;
  auto done =
      execute::evaluate_batch(shape_index(shapes, shape), ids, run, out.results, evaluation);
  if (!done) out.error = std::move(done.error());
  out.warnings = evaluation.warnings();
  return out;
}

inline Options options_with_depth(std::uint64_t depth) {
  Options options;
  options.max_validation_depth = depth;
  options.max_rule_iterations = 100;
  return options;
}

// The error text of a failed result, or "ok".
template <typename T>
std::string outcome_text(const Result<T>& result) {
  return result ? "ok" : result.error().display();
}

// The warning of a skipped repetition, for its level count and path text.
inline std::string recursion_warning(int levels, std::string_view path) {
  return "Warning, A Recursive Shape was detected executing a recursive validation sequence " +
         std::to_string(levels) + " levels deep. Backing out.\n" + std::string(path) +
         "\nFor reference, see https://www.w3.org/TR/shacl/#shapes-recursion";
}

}  // namespace engine::fixtures
