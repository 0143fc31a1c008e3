/*
 * Walks down through solution-modifier wrappers to the node where a projection would sit, and
 * merges variable lists without duplicating names.
 */
#include "engine/sparql/projection.hpp"
#include "rdf/hash_table.hpp"

#include <string>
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
  // Both lists may be long (a component's parameters are all pre-bound), so names are hashed.
  rdf::HashSet<std::string> present;
  present.reserve(projection.size() + variables.size());
  for (const query::Variable& variable : projection) present.insert(variable.name);
  for (const query::Variable& variable : variables) {
    // A name already projected, or repeated within variables, is appended only once, in the order
    // of variables.
    if (present.insert(variable.name).second) projection.push_back(variable);
  }
}

}  // namespace engine::sparql
