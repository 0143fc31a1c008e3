/*
 * Answers questions about which nodes shapes target: the focus nodes of a target list, those of
 * one shape named by its N-Triples text, those a validation run uses for a shape, and an index
 * from data nodes to the node shapes that target them. Each question gets a FocusSet from
 * collect_focus_nodes, which holds data ids plus terms without ids, and turns it into terms or ids
 * sorted by text. The stand-alone questions make their own ShapesBlankNodes from the shapes graph.
 * selected_focus_ids uses the run's map instead, so its blank nodes agree with the rest of the
 * run.
 */
#include "engine/execute/target_questions.hpp"

#include <algorithm>
#include <utility>

#include "engine/execute/focus_nodes.hpp"
#include "engine/graph/term_order.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace engine::execute {

namespace {

// Ids become terms and are merged with the terms that have no id. The whole list is then sorted by
// text, so the two parts interleave.
std::vector<rdf::Term> sorted_terms(FocusSet set, const rdf::Dataset& data) {
  std::vector<rdf::Term> terms;
  terms.reserve(set.ids.size() + set.others.size());
  for (rdf::TermId id : set.ids) terms.emplace_back(data.term(id));
  for (const rdf::Term& term : set.others) terms.push_back(term);
  sort_by_text(terms);
  return terms;
}

// focus_nodes_with_advanced for one of several questions of a call.
Result<std::vector<rdf::Term>> focus_terms(const CompiledShapes& compiled,
                                           std::span<const compile::Target> targets,
                                           const rdf::Dataset& data, bool advanced,
                                           graph::ShapesBlankNodes& blank_nodes,
                                           MatchAllowance& matching) {
  return sorted_terms(VB_TRY(collect_focus_nodes(targets, data, compiled.functions(), advanced,
                                                 blank_nodes, matching)),
                      data);
}

}  // namespace

Result<std::vector<rdf::Term>> focus_nodes_with_advanced(const CompiledShapes& compiled,
                                                         std::span<const compile::Target> targets,
                                                         const rdf::Dataset& data, bool advanced,
                                                         MatchAllowance& matching) {
  // A fresh blank-node map serves just this one question.
  graph::ShapesBlankNodes blank_nodes(compiled.shapes_graph());
  return focus_terms(compiled, targets, data, advanced, blank_nodes, matching);
}

Result<std::vector<rdf::TermId>> selected_focus_ids(std::span<const compile::Target> targets,
                                                    RunData& run, const Options& options) {
  std::vector<rdf::TermId> ids;
  // When the caller names both shapes and focus nodes, the given nodes are used as they stand,
  // unsorted and whether or not the targets select them. Interning gives any node the data lacks
  // an id.
  if (!options.use_shapes.empty() && !options.focus_nodes.empty()) {
    ids.reserve(options.focus_nodes.size());
    for (const rdf::Term& node : options.focus_nodes) ids.push_back(run.intern(node));
    return ids;
  }
  // SPARQL-based targets always count within a run.
  const FocusSet set = VB_TRY(collect_focus_nodes(targets, run.data(), run.compiled().functions(),
                                                  true, run.blank_nodes(), run.matching()));
  ids.assign(set.ids.begin(), set.ids.end());
  // Terms outside the data get ids here, so they sort and compare like the rest.
  for (const rdf::Term& other : set.others) ids.push_back(run.intern(other));
  sort_by_text(ids, run.data());
  // When focus nodes are named but shapes are not, the targets' nodes are kept only if the caller
  // named them, and they stay in text order. A named node with no id in the data matches nothing.
  if (!options.focus_nodes.empty()) {
    rdf::HashSet<rdf::TermId> wanted;
    for (const rdf::Term& node : options.focus_nodes) {
      if (auto id = run.data().find(node)) wanted.insert(*id);
    }
    std::erase_if(ids, [&](rdf::TermId id) { return !wanted.contains(id); });
  }
  return ids;
}

// Each shape node's N-Triples text is compared in turn, and the first match wins. A text that
// matches no shape fails as invalid.
Result<std::vector<rdf::Term>> shape_focus_nodes(const CompiledShapes& compiled,
                                                 std::string_view shape, const rdf::Dataset& data,
                                                 bool advanced, MatchAllowance& matching) {
  for (const Shape& candidate : compiled.shapes()) {
    if (rdf::to_ntriples(candidate.node) == shape) {
      return focus_nodes_with_advanced(compiled, candidate.targets, data, advanced, matching);
    }
  }
  return fail(Error::invalid("Unknown shape: " + std::string(shape)));
}

Result<TargetingIndex> targeting_index(const CompiledShapes& compiled, const rdf::Dataset& data,
                                       const rdf::HashSet<rdf::Term>& skip,
                                       MatchAllowance& matching) {
  TargetingIndex index;
  // One blank-node map serves every shape of the index.
  graph::ShapesBlankNodes blank_nodes(compiled.shapes_graph());
  for (const Shape& shape : compiled.shapes()) {
    // Only active node shapes outside skip contribute; a shape with a path is passed over.
    if (shape.deactivated || shape.path || skip.contains(shape.node)) continue;
    std::vector<rdf::Term> nodes =
        VB_TRY(focus_terms(compiled, shape.targets, data, true, blank_nodes, matching));
    // A node targeted by several shapes collects each of their nodes, appended in the order the
    // shapes are visited.
    for (rdf::Term& node : nodes) index[std::move(node)].push_back(shape.node);
  }
  // Shapes were visited in index order, which is the order of their texts already.
  return index;
}

}  // namespace engine::execute
