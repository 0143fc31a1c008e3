#pragma once

#include <cstdint>
#include <vector>

#include "query/evaluation.hpp"
#include "rdf/hash_table.hpp"

namespace query {

// The solutions of MINUS's right side, ready to answer for each left solution whether some
// right solution shares a variable with it and agrees on every variable both bind. The right
// solutions are grouped by the variables they bind; each group keeps a hash set of its
// solutions' values on the variables a left solution shares with it, built the first time a left
// solution with those variables asks. A left solution then costs one lookup per group instead
// of a scan of every right solution.
class MinusIndex {
 public:
  // Slots that `base` binds come from outside the MINUS and never count as shared.
  MinusIndex(std::vector<Row> removed, const Row& base);

  bool excludes(const Row& row);

 private:
  using Key = std::vector<TermId>;
  struct Group {
    std::vector<std::uint32_t> slots;  // the slots every solution of the group binds, ascending
    std::vector<Row> rows;
    // Keyed by the shared slots; holds the group's values on them.
    rdf::HashMap<std::vector<std::uint32_t>, rdf::HashSet<Key>> by_shared;
  };

  const rdf::HashSet<Key>& values_on(Group& group, const std::vector<std::uint32_t>& shared);

  std::vector<Group> groups_;
  std::vector<std::uint32_t> shared_;
  Key key_;
};

}  // namespace query
