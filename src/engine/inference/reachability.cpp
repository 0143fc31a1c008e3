#include "engine/inference/reachability.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "rdf/strongly_connected.hpp"

namespace engine::inference {

namespace {

using Node = std::uint32_t;
constexpr Node kNone = std::numeric_limits<Node>::max();

// The graph over dense node numbers, each node's targets in one flat list.
struct Graph {
  std::vector<rdf::TermId> terms;  // node number -> term
  std::vector<std::size_t> starts;
  std::vector<Node> targets;

  std::span<const Node> from(Node node) const {
    return std::span(targets).subspan(starts[node], starts[node + 1] - starts[node]);
  }
  std::size_t size() const { return terms.size(); }
};

Graph graph_of(std::span<const Edge> edges) {
  Graph graph;
  for (const auto& [from, to] : edges) {
    graph.terms.push_back(from);
    graph.terms.push_back(to);
  }
  std::ranges::sort(graph.terms);
  const auto [last, end] = std::ranges::unique(graph.terms);
  graph.terms.erase(last, end);
  const auto node = [&](rdf::TermId term) {
    return static_cast<Node>(std::ranges::lower_bound(graph.terms, term) - graph.terms.begin());
  };
  graph.starts.assign(graph.size() + 1, 0);
  for (const auto& edge : edges) ++graph.starts[node(edge.first) + 1];
  for (std::size_t i = 0; i < graph.size(); ++i) graph.starts[i + 1] += graph.starts[i];
  graph.targets.resize(edges.size());
  std::vector<std::size_t> filled(graph.starts.begin(), graph.starts.end() - 1);
  for (const auto& [from, to] : edges) graph.targets[filled[node(from)]++] = node(to);
  return graph;
}

// The strongly connected components, numbered in the order they close, which puts every
// component after all the components it reaches.
struct Components {
  std::vector<Node> of;                    // node -> component
  std::vector<std::vector<Node>> members;  // component -> nodes
};

Components components_of(const Graph& graph) {
  Components out;
  out.of.assign(graph.size(), kNone);
  rdf::for_each_strongly_connected(
      graph.size(), [&](std::size_t node) { return graph.from(static_cast<Node>(node)); },
      [&](std::span<const std::size_t> component) {
        const auto number = static_cast<Node>(out.members.size());
        std::vector<Node>& members = out.members.emplace_back();
        for (std::size_t member : component) {
          out.of[member] = number;
          members.push_back(static_cast<Node>(member));
        }
      });
  return out;
}

}  // namespace

void for_each_reachable_pair(std::span<const Edge> edges,
                             absl::FunctionRef<void(rdf::TermId, rdf::TermId)> out) {
  const Graph graph = graph_of(edges);
  const Components components = components_of(graph);
  const std::size_t count = components.members.size();
  // reach[c]: the nodes reached from component c by one or more edges.
  std::vector<std::vector<Node>> reach(count);
  // The component whose reach last took the node in.
  std::vector<Node> taken_by(graph.size(), kNone);
  std::vector<Node> next;
  for (Node component = 0; component < count; ++component) {
    const std::vector<Node>& members = components.members[component];
    std::vector<Node>& reached = reach[component];
    const auto take = [&](Node node) {
      if (taken_by[node] == component) return;
      taken_by[node] = component;
      reached.push_back(node);
    };
    bool cyclic = members.size() > 1;
    next.clear();
    for (Node member : members) {
      for (Node target : graph.from(member)) {
        const Node other = components.of[target];
        if (other != component) next.push_back(other);
        cyclic = cyclic || target == member;
      }
    }
    if (cyclic) std::ranges::for_each(members, take);
    // Components that close later lie nearer; one already taken brought its whole reach along.
    std::ranges::sort(next, std::greater<>());
    const auto [last, end] = std::ranges::unique(next);
    next.erase(last, end);
    for (Node other : next) {
      if (taken_by[components.members[other].front()] == component) continue;
      std::ranges::for_each(components.members[other], take);
      std::ranges::for_each(reach[other], take);
    }
    for (Node member : members) {
      for (Node target : reached) out(graph.terms[member], graph.terms[target]);
    }
  }
}

}  // namespace engine::inference
