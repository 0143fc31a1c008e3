#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace rdf {

// Tarjan's strongly connected components of the graph over the nodes 0 .. count-1, whose edges
// out of a node are the node numbers in `successors(node)` (a range). The walk keeps a work list
// of its own rather than recursing, as a chain of edges may be longer than the thread's stack is
// deep. Each component is handed to `visit` as a span of its nodes as soon as it closes, which is
// after every component it reaches.
template <typename Successors, typename Visit>
void for_each_strongly_connected(std::size_t count, Successors&& successors, Visit&& visit) {
  constexpr std::size_t kUnseen = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> order(count, kUnseen), low(count, 0);
  std::vector<bool> on_stack(count, false);
  std::vector<std::size_t> stack, component;
  struct Frame {
    std::size_t node;
    std::size_t next = 0;  // position in the node's successors
  };
  std::vector<Frame> frames;
  std::size_t counter = 0;
  const auto enter = [&](std::size_t node) {
    order[node] = low[node] = counter++;
    stack.push_back(node);
    on_stack[node] = true;
    frames.push_back({node});
  };
  for (std::size_t root = 0; root < count; ++root) {
    if (order[root] != kUnseen) continue;
    enter(root);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const std::size_t node = frame.node;
      const auto& next = successors(node);
      if (frame.next < std::size(next)) {
        const std::size_t target = std::begin(next)[frame.next++];
        if (order[target] == kUnseen) {
          enter(target);
        } else if (on_stack[target]) {
          low[node] = std::min(low[node], order[target]);
        }
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      if (low[node] != order[node]) continue;
      component.clear();
      std::size_t member;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[member] = false;
        component.push_back(member);
      } while (member != node);
      visit(std::span<const std::size_t>(component));
    }
  }
}

}  // namespace rdf
