/*
 * Right-side solutions are bucketed by the exact set of slots they bind outside the base.
 * `excludes` then asks each bucket, through `values_on`, whether its cached value set on the slots
 * the left row shares contains the left row's values. Those caches only grow while the index
 * lives.
 */
#include "query/minus_index.hpp"

#include <utility>

namespace query {

MinusIndex::MinusIndex(std::vector<Row> removed, const Row& base) {
  rdf::HashMap<std::vector<std::uint32_t>, std::size_t> group_of;
  std::vector<std::uint32_t> slots;
  for (Row& row : removed) {
    slots.clear();
    for (std::uint32_t slot = 0; slot < row.size(); ++slot) {
      // Example: if the base binds slot 0, a row binding slots 0, 2 and 3 joins the group for
      // slots {2, 3}.
      if (base[slot] == kUnbound && row[slot] != kUnbound) slots.push_back(slot);
    }
    // A solution that binds nothing of its own shares no variable with any left solution.
    if (slots.empty()) continue;
    const auto [found, added] = group_of.try_emplace(slots, groups_.size());
    if (added) groups_.push_back(Group{slots, {}, {}});
    groups_[found->second].rows.push_back(std::move(row));
  }
}

const rdf::HashSet<MinusIndex::Key>& MinusIndex::values_on(
    Group& group, const std::vector<std::uint32_t>& shared) {
  const auto [found, added] = group.by_shared.try_emplace(shared);
  if (added) {
    Key key(shared.size());
    for (const Row& row : group.rows) {
      for (std::size_t i = 0; i < shared.size(); ++i) key[i] = row[shared[i]];
      found->second.insert(key);
    }
  }
  return found->second;
}

bool MinusIndex::excludes(const Row& row) {
  for (Group& group : groups_) {
    shared_.clear();
    key_.clear();
    for (std::uint32_t slot : group.slots) {
      if (row[slot] == kUnbound) continue;
      shared_.push_back(slot);
      key_.push_back(row[slot]);
    }
    // No shared slot means no shared variable, so this group cannot exclude the row.
    if (shared_.empty()) continue;
    if (values_on(group, shared_).contains(key_)) return true;
  }
  return false;
}

}  // namespace query
