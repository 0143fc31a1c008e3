#include "engine/sparql/projection.hpp"

#include <algorithm>
#include <variant>

namespace engine::sparql {

query::GraphPattern& under_solution_modifiers(query::GraphPattern& pattern, bool through_order_by) {
  query::GraphPattern* node = &pattern;
  while (true) {
    if (auto* distinct = std::get_if<query::Distinct>(&node->value)) {
      node = &*distinct->inner;
    } else if (auto* reduced = std::get_if<query::Reduced>(&node->value)) {
      node = &*reduced->inner;
    } else if (auto* slice = std::get_if<query::Slice>(&node->value)) {
      node = &*slice->inner;
    } else if (auto* order = std::get_if<query::OrderBy>(&node->value); order && through_order_by) {
      node = &*order->inner;
    } else {
      return *node;
    }
  }
}

void append_missing(std::vector<query::Variable>& projection,
                    std::span<const query::Variable> variables) {
  for (const query::Variable& variable : variables) {
    if (std::ranges::find(projection, variable) == projection.end()) projection.push_back(variable);
  }
}

}  // namespace engine::sparql
