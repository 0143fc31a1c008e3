/*
 * Maps a lowered query's projected columns to the roles evaluation reads. These are the special
 * variables' column indexes and the key columns with their message placeholders, ordered by
 * variable name.
 */
#include <algorithm>
#include <string_view>

#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/hash_table.hpp"

namespace engine::sparql {

SolutionLayout SolutionLayout::of(std::span<const query::Variable> projection) {
  SolutionLayout layout;
  layout.width = projection.size();
  rdf::HashSet<std::string_view> seen;
  seen.reserve(projection.size());
  for (std::size_t column = 0; column < projection.size(); ++column) {
    const std::string& name = projection[column].name;
    // A name projected twice holds the same value in both columns.
    if (!seen.insert(name).second) continue;
    if (name == "this") layout.this_column = column;
    if (name == "value") layout.value_column = column;
    if (name == "path") layout.path_column = column;
    if (name == "failure") layout.failure_column = column;
    // currentShape and shapesGraph are bound once per evaluation, so they stay out of the key,
    // while this, value, path and failure remain in it.
    if (name == "currentShape" || name == "shapesGraph") continue;
    layout.key.push_back({column, "{?" + name + "}", "{$" + name + "}"});
  }
  std::ranges::sort(layout.key, [&](const KeyColumn& a, const KeyColumn& b) {
    return projection[a.column].name < projection[b.column].name;
  });
  return layout;
}

}  // namespace engine::sparql
