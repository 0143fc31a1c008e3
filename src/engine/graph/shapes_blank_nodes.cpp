/*
 * Maps shapes-graph blank nodes to data-side blank nodes for one call, caching each result under
 * its shapes label. A new label comes from the node's position in the shapes graph and is probed
 * against both datasets until neither uses it; the graph-name node is made the same way, once.
 */
#include "engine/graph/shapes_blank_nodes.hpp"

#include "rdf/concat.hpp"

namespace engine::graph {

ShapesBlankNodes::ShapesBlankNodes(const rdf::Dataset& shapes_graph)
    : shapes_graph_(shapes_graph) {}

rdf::Term ShapesBlankNodes::in_data(rdf::TermView term, const rdf::Dataset& data) {
  if (!term.is_blank()) return rdf::Term(term);
  // try_emplace reserves the slot first, so a second request for the same label returns the cached
  // term without any look-up.
  auto [entry, inserted] = labels_.try_emplace(std::string(term.value));
  if (!inserted) return entry->second;
  const std::optional<rdf::TermId> listed = shapes_graph_.find(term);
  const std::uint64_t position = listed ? *listed : next_unlisted_++;
  entry->second = unused_label(rdf::concat('s', position), data);
  return entry->second;
}

rdf::TermId ShapesBlankNodes::intern(rdf::TermView term, rdf::Dataset& data) {
  return term.is_blank() ? data.intern(in_data(term, data)) : data.intern(term);
}

rdf::Term ShapesBlankNodes::graph_name(const rdf::Dataset& data) {
  if (!graph_name_) graph_name_ = unused_label("sg", data);
  return *graph_name_;
}

rdf::Term ShapesBlankNodes::unused_label(std::string_view stem, const rdf::Dataset& data) const {
  rdf::Term candidate = rdf::Term::blank(std::string(stem));
  for (std::uint64_t attempt = 1;
       data.find(candidate.view()) || shapes_graph_.find(candidate.view()); ++attempt) {
    candidate = rdf::Term::blank(rdf::concat(stem, 'n', attempt));
  }
  return candidate;
}

}  // namespace engine::graph
