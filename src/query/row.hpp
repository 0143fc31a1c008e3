#pragma once

#include "query/evaluation.hpp"

namespace query {

// Adds the bindings of `other` to `row`; false when they disagree on a variable both bind.
inline bool merge_compatible(Row& row, const Row& other) {
  for (std::size_t slot = 0; slot < row.size(); ++slot) {
    const TermId value = other[slot];
    if (value == kUnbound) continue;
    if (row[slot] == kUnbound) {
      row[slot] = value;
    } else if (row[slot] != value) {
      return false;
    }
  }
  return true;
}

// Collects every solution of a sequence.
inline std::vector<Row> materialise(Generator<const Row*> solutions) {
  std::vector<Row> rows;
  while (const Row* row = solutions.next()) rows.push_back(*row);
  return rows;
}

}  // namespace query
