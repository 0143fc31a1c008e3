#include "engine/display/blank_node_components.hpp"

#include <algorithm>
#include <vector>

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
    if (distance[i] >= radius) continue;
    dataset.for_each({.s = region.nodes[i], .g = graph}, [&](const rdf::QuadIds& q) {
      if (dataset.term(q.o).is_blank()) region.targets.push_back(visit(q.o, distance[i] + 1));
    });
  }
  region.first_link.push_back(static_cast<std::uint32_t>(region.targets.size()));
  return region;
}

// Tarjan's algorithm with an explicit stack, so a long chain cannot exhaust the call stack.
std::vector<std::uint32_t> strongly_connected(const Region& region) {
  constexpr std::uint32_t kUnseen = UINT32_MAX;
  const std::size_t n = region.nodes.size();
  std::vector<std::uint32_t> order(n, kUnseen), low(n), component(n, kUnseen);
  std::vector<std::uint32_t> stack;
  struct Frame {
    std::uint32_t node, next_link;
  };
  std::vector<Frame> frames;
  std::uint32_t counter = 0, components = 0;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (order[start] != kUnseen) continue;
    auto enter = [&](std::uint32_t v) {
      order[v] = low[v] = counter++;
      stack.push_back(v);
      frames.push_back({v, region.first_link[v]});
    };
    enter(start);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const std::uint32_t v = frame.node;
      if (frame.next_link < region.first_link[v + 1]) {
        const std::uint32_t w = region.targets[frame.next_link++];
        if (order[w] == kUnseen) {
          enter(w);
        } else if (component[w] == kUnseen) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      if (low[v] == order[v]) {
        std::uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = components;
        } while (w != v);
        ++components;
      }
      frames.pop_back();
      if (!frames.empty()) {
        const std::uint32_t parent = frames.back().node;
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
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
  return it == component_.end() ? kOutside : it->second;
}

}  // namespace engine
