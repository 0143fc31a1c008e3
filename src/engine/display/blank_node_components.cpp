/*
 * Labels the blank nodes around a root with their strongly connected components. explore numbers
 * the nodes breadth-first and stores their links as ranges of one array. strongly_connected turns
 * that layout into one component number per node. The constructor then maps each node's term to
 * its number for lookup.
 */
#include "engine/display/blank_node_components.hpp"

#include <span>
#include <vector>

#include "rdf/strongly_connected.hpp"

namespace engine {

namespace {

// The region as a compact graph: nodes numbered in breadth-first order from the root, and the
// links of each node as a range of `targets`.
struct Region {
  std::vector<rdf::TermId> nodes;
  std::vector<std::uint32_t> first_link;  // one past the end for the last node
  std::vector<std::uint32_t> targets;
};

Region explore(const rdf::Dataset& dataset, rdf::TermId graph, rdf::TermId root,
               std::size_t radius) {
  Region region;
  rdf::HashMap<rdf::TermId, std::uint32_t> number;
  std::vector<std::size_t> distance;
  auto visit = [&](rdf::TermId node, std::size_t d) {
    // The first visit gives a node the next number; later visits return that number. Because the
    // search is breadth-first, a node's distance is the one at which it was first reached.
    auto [it, added] = number.try_emplace(node, static_cast<std::uint32_t>(region.nodes.size()));
    if (added) {
      region.nodes.push_back(node);
      distance.push_back(d);
    }
    return it->second;
  };
  visit(root, 0);
  for (std::size_t i = 0; i < region.nodes.size(); ++i) {
    region.first_link.push_back(static_cast<std::uint32_t>(region.targets.size()));
    // Nodes at the radius still get a start offset but no links, so they stay leaves.
    if (distance[i] >= radius) continue;
    dataset.for_each({.s = region.nodes[i], .g = graph}, [&](const rdf::QuadIds& q) {
      // Only blank objects are followed; IRIs and literals never enter the region.
      if (dataset.term(q.o).is_blank()) region.targets.push_back(visit(q.o, distance[i] + 1));
    });
  }
  // This closing offset lets node i's links always be targets[first_link[i], first_link[i+1]). A
  // root with two blank children at radius 1 gives first_link {0, 2, 2, 2}.
  region.first_link.push_back(static_cast<std::uint32_t>(region.targets.size()));
  return region;
}

std::vector<std::uint32_t> strongly_connected(const Region& region) {
  std::vector<std::uint32_t> component(region.nodes.size());
  std::uint32_t components = 0;
  rdf::for_each_strongly_connected(
      region.nodes.size(),
      [&](std::size_t node) {
        return std::span<const std::uint32_t>(region.targets.data() + region.first_link[node],
                                              region.targets.data() + region.first_link[node + 1]);
      },
      [&](std::span<const std::size_t> members) {
        // Components are numbered in the order in which for_each_strongly_connected reports them.
        for (std::size_t member : members) component[member] = components;
        ++components;
      });
  return component;
}

}  // namespace

BlankNodeComponents::BlankNodeComponents(const rdf::Dataset& dataset, rdf::TermId graph,
                                         rdf::TermId root, std::size_t radius) {
  const Region region = explore(dataset, graph, root, radius);
  const std::vector<std::uint32_t> component = strongly_connected(region);
  component_.reserve(region.nodes.size());
  for (std::size_t i = 0; i < region.nodes.size(); ++i) {
    component_.emplace(region.nodes[i], component[i]);
  }
}

std::uint32_t BlankNodeComponents::component(rdf::TermId node) const {
  auto it = component_.find(node);
  // Terms outside the region, including non-blank ones, give kOutside.
  return it == component_.end() ? kOutside : it->second;
}

}  // namespace engine
