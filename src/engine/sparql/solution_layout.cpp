#include <algorithm>

#include "engine/sparql/sparql_constraint.hpp"

namespace engine::sparql {

SolutionLayout SolutionLayout::of(std::span<const query::Variable> projection) {
  SolutionLayout layout;
  layout.width = projection.size();
  for (std::size_t column = 0; column < projection.size(); ++column) {
    const std::string& name = projection[column].name;
    const auto seen = [&](const KeyColumn& key) { return projection[key.column].name == name; };
    // A name projected twice holds the same value in both columns.
    if (std::ranges::any_of(layout.key, seen)) continue;
    if (name == "this") layout.this_column = column;
    if (name == "value") layout.value_column = column;
    if (name == "path") layout.path_column = column;
    if (name == "failure") layout.failure_column = column;
    if (name == "currentShape" || name == "shapesGraph") continue;
    layout.key.push_back({column, "{?" + name + "}", "{$" + name + "}"});
  }
  std::ranges::sort(layout.key, [&](const KeyColumn& a, const KeyColumn& b) {
    return projection[a.column].name < projection[b.column].name;
  });
  return layout;
}

}  // namespace engine::sparql
