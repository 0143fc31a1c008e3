#include <algorithm>
#include <utility>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/focus_nodes.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/graph/term_order.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine {

namespace {

std::vector<rdf::Term> sorted_terms(execute::FocusSet set, const rdf::Dataset& data) {
  std::vector<rdf::Term> terms;
  terms.reserve(set.ids.size() + set.others.size());
  for (rdf::TermId id : set.ids) terms.emplace_back(data.term(id));
  for (const rdf::Term& term : set.others) terms.push_back(term);
  sort_by_text(terms);
  return terms;
}

}  // namespace

Result<std::vector<rdf::Term>> CompiledShapes::focus_nodes_with_advanced(
    std::span<const compile::Target> targets, const rdf::Dataset& data, bool advanced) const {
  graph::ShapesBlankNodes blank_nodes;
  return focus_terms(targets, data, advanced, blank_nodes);
}

Result<std::vector<rdf::Term>> CompiledShapes::focus_terms(
    std::span<const compile::Target> targets, const rdf::Dataset& data, bool advanced,
    graph::ShapesBlankNodes& blank_nodes) const {
  auto set = execute::collect_focus_nodes(targets, data, functions_, advanced, blank_nodes);
  if (!set) return fail(std::move(set.error()));
  return sorted_terms(std::move(*set), data);
}

Result<std::vector<rdf::TermId>> CompiledShapes::selected_focus_ids(
    std::span<const compile::Target> targets, RunData& run, const Options& options) const {
  std::vector<rdf::TermId> ids;
  if (!options.use_shapes.empty() && !options.focus_nodes.empty()) {
    ids.reserve(options.focus_nodes.size());
    for (const rdf::Term& node : options.focus_nodes) ids.push_back(run.intern(node));
    return ids;
  }
  auto set = execute::collect_focus_nodes(targets, run.data(), functions_, true, run.blank_nodes());
  if (!set) return fail(std::move(set.error()));
  ids.assign(set->ids.begin(), set->ids.end());
  for (const rdf::Term& other : set->others) ids.push_back(run.intern(other));
  sort_by_text(ids, run.data());
  if (!options.focus_nodes.empty()) {
    rdf::HashSet<rdf::TermId> wanted;
    for (const rdf::Term& node : options.focus_nodes) {
      if (auto id = run.data().find(node)) wanted.insert(*id);
    }
    std::erase_if(ids, [&](rdf::TermId id) { return !wanted.contains(id); });
  }
  return ids;
}

Result<std::vector<rdf::Term>> CompiledShapes::shape_focus_nodes(std::string_view shape,
                                                                 const rdf::Dataset& data,
                                                                 bool advanced) const {
  for (const Shape& candidate : shapes_) {
    if (rdf::to_ntriples(candidate.node) == shape) {
      return focus_nodes_with_advanced(candidate.targets, data, advanced);
    }
  }
  return fail(Error::invalid("Unknown shape: " + std::string(shape)));
}

Result<CompiledShapes::TargetingIndex> CompiledShapes::targeting_index(
    const rdf::Dataset& data, const rdf::HashSet<rdf::Term>& skip) const {
  TargetingIndex index;
  graph::ShapesBlankNodes blank_nodes;
  for (const Shape& shape : shapes_) {
    if (shape.deactivated || shape.path || skip.contains(shape.node)) continue;
    auto nodes = focus_terms(shape.targets, data, true, blank_nodes);
    if (!nodes) return fail(std::move(nodes.error()));
    for (rdf::Term& node : *nodes) index[std::move(node)].push_back(shape.node);
  }
  // Shapes were visited in index order, which is the order of their texts already.
  return index;
}

}  // namespace engine
