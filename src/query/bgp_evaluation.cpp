// Basic graph patterns: index nested loops over the triples in a chosen order, with filters
// checked as soon as the variables they read are bound.

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <span>
#include <vector>

#include "query/evaluation.hpp"
#include "query/match_cursor.hpp"

namespace query {

namespace {

// Estimates stop counting here: beyond it a pattern is simply "large".
constexpr std::size_t kCountCap = 100;

std::size_t capped_count(const rdf::Dataset& dataset, const rdf::QuadPattern& pattern,
                         std::span<const TermId> graphs) {
  MatchCursor cursor(dataset, pattern, graphs);
  rdf::QuadIds quad;
  std::size_t count = 0;
  while (count < kCountCap && cursor.next(quad)) ++count;
  return count;
}

std::array<plan::Position, 3> positions(const plan::Triple& triple) {
  return {triple.subject, triple.predicate, triple.object};
}

// Bound positions of later triples cut their size; subjects most, as they are nearly keys.
constexpr std::array<double, 3> kBoundDivisor = {100.0, 4.0, 10.0};

// The triples each slot appears in, as one flat list cut per slot.
class SlotUsers {
 public:
  SlotUsers(const std::vector<plan::Triple>& triples, std::size_t slot_count)
      : starts_(slot_count + 1, 0) {
    for (const auto& triple : triples) {
      for (const auto& position : positions(triple)) {
        if (position.is_slot) ++starts_[position.index + 1];
      }
    }
    for (std::size_t slot = 0; slot < slot_count; ++slot) starts_[slot + 1] += starts_[slot];
    users_.resize(starts_.back());
    std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
    for (std::size_t index = 0; index < triples.size(); ++index) {
      for (const auto& position : positions(triples[index])) {
        if (position.is_slot) users_[filled[position.index]++] = index;
      }
    }
  }

  std::span<const std::size_t> of(plan::Slot slot) const {
    return std::span(users_).subspan(starts_[slot], starts_[slot + 1] - starts_[slot]);
  }

 private:
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> users_;
};

// The triples in a greedy order: at each step the cheapest triple left, by its estimated size
// cut by the positions earlier triples bind, a triple sharing no variable with them last. Costs
// wait in a heap and a triple's cost is worked out again only when one of its variables becomes
// bound, so a pattern of many triples is ordered in n log n rather than n^2.
std::vector<std::size_t> greedy_order(const std::vector<plan::Triple>& triples,
                                      const std::vector<double>& sizes, const Row& input) {
  const std::size_t count = triples.size();
  std::vector<bool> bound(input.size());
  for (std::size_t slot = 0; slot < input.size(); ++slot) bound[slot] = input[slot] != kUnbound;
  const SlotUsers users(triples, input.size());
  const auto cost = [&](std::size_t index, bool first) {
    double value = sizes[index];
    bool connected = false, has_variable = false;
    const auto triple_positions = positions(triples[index]);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& position = triple_positions[i];
      if (!position.is_slot) continue;
      has_variable = true;
      if (!bound[position.index]) continue;
      connected = true;
      if (input[position.index] == kUnbound) value /= kBoundDivisor[i];
    }
    // A pattern sharing no variable with what is bound so far would multiply the solutions.
    if (!first && has_variable && !connected) value = value * 1e9 + 1e9;
    return value;
  };

  std::vector<std::size_t> order;
  order.reserve(count);
  std::vector<bool> chosen(count);
  // Entries go stale when their triple's cost is worked out again; the version tells.
  struct Entry {
    double cost;
    std::size_t index;
    std::uint32_t version;
    bool operator>(const Entry& other) const {
      return cost != other.cost ? cost > other.cost : index > other.index;
    }
  };
  std::vector<std::uint32_t> versions(count, 0);
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  const auto choose = [&](std::size_t best) {
    chosen[best] = true;
    order.push_back(best);
    for (const auto& position : positions(triples[best])) {
      if (!position.is_slot || bound[position.index]) continue;
      bound[position.index] = true;
      for (std::size_t index : users.of(position.index)) {
        if (!chosen[index]) heap.push({cost(index, false), index, ++versions[index]});
      }
    }
  };
  if (count == 0) return order;
  // Before the first choice no triple is penalised for standing alone.
  std::size_t first = 0;
  double first_cost = std::numeric_limits<double>::infinity();
  for (std::size_t index = 0; index < count; ++index) {
    if (const double value = cost(index, true); value < first_cost) {
      first_cost = value;
      first = index;
    }
  }
  for (std::size_t index = 0; index < count; ++index) {
    if (index != first) heap.push({cost(index, false), index, versions[index]});
  }
  choose(first);
  while (!heap.empty()) {
    const Entry top = heap.top();
    heap.pop();
    if (chosen[top.index] || top.version != versions[top.index]) continue;
    choose(top.index);
  }
  return order;
}

}  // namespace

const std::vector<std::size_t>& Evaluation::triple_order(const plan::Bgp& node, const Row& input,
                                                         Scope scope) {
  std::uint64_t mask = 0;
  std::size_t bit = 0;
  for (const auto& triple : node.triples) {
    for (const auto& position : positions(triple)) {
      if (position.is_slot && input[position.index] != kUnbound && bit < 64) {
        mask |= std::uint64_t{1} << bit;
      }
      ++bit;
    }
  }
  const auto key = std::pair(&node, mask);
  if (auto found = orders_.find(key); found != orders_.end()) return *found->second;

  std::vector<double> sizes;
  for (const auto& triple : node.triples) {
    rdf::QuadPattern pattern;
    std::array<TermId*, 3> targets = {&pattern.s, &pattern.p, &pattern.o};
    const auto triple_positions = positions(triple);
    std::size_t open = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const TermId value = position(triple_positions[i], input);
      *targets[i] = value == kUnbound ? rdf::kAny : value;
      open += value == kUnbound;
    }
    const std::size_t count = capped_count(dataset_, pattern, scope.graphs);
    // Beyond the cap, a pattern with fewer open positions is likely the smaller one.
    sizes.push_back(static_cast<double>(count == kCountCap ? count * (1 + open) : count));
  }

  auto order =
      std::make_unique<const std::vector<std::size_t>>(greedy_order(node.triples, sizes, input));
  return *orders_.try_emplace(key, std::move(order)).first->second;
}

Generator<const Row*> Evaluation::bgp(const plan::Bgp& node, const Row& input, Scope scope) {
  const std::vector<std::size_t>& order = triple_order(node, input, scope);
  const std::size_t depth = order.size();
  Row row = input;

  // The level after whose binding each filter can be checked (0: before any triple).
  std::vector<std::vector<std::size_t>> filters_at(depth + 1);
  {
    // The level after which each slot is bound; a filter waits for the last of its slots.
    std::vector<std::size_t> bound_at(row.size(), depth);
    for (std::size_t slot = 0; slot < row.size(); ++slot) {
      if (row[slot] != kUnbound) bound_at[slot] = 0;
    }
    for (std::size_t level = depth; level > 0; --level) {
      for (const auto& position : positions(node.triples[order[level - 1]])) {
        if (position.is_slot && bound_at[position.index] != 0) bound_at[position.index] = level;
      }
    }
    for (std::size_t f = 0; f < node.filters.size(); ++f) {
      std::size_t ready = 0;
      for (plan::Slot slot : node.filter_slots[f]) ready = std::max(ready, bound_at[slot]);
      filters_at[ready].push_back(f);
    }
  }
  const auto filters_hold = [&](std::size_t level) {
    for (std::size_t f : filters_at[level]) {
      next_solution();
      if (!holds(node.filters[f], row, scope)) return false;
    }
    return true;
  };

  if (!filters_hold(0)) co_return;
  if (depth == 0) {
    co_yield &row;
    co_return;
  }

  std::vector<MatchCursor> cursors(depth);
  std::vector<std::array<plan::Slot, 3>> bound_here(depth);
  std::vector<std::uint8_t> bound_count(depth, 0);
  const auto open = [&](std::size_t level) {
    const auto& triple = node.triples[order[level]];
    rdf::QuadPattern pattern;
    const TermId s = position(triple.subject, row), p = position(triple.predicate, row),
                 o = position(triple.object, row);
    pattern.s = s == kUnbound ? rdf::kAny : s;
    pattern.p = p == kUnbound ? rdf::kAny : p;
    pattern.o = o == kUnbound ? rdf::kAny : o;
    cursors[level] = MatchCursor(dataset_, pattern, scope.graphs);
    bound_count[level] = 0;
  };
  const auto unbind = [&](std::size_t level) {
    for (std::uint8_t i = 0; i < bound_count[level]; ++i) row[bound_here[level][i]] = kUnbound;
    bound_count[level] = 0;
  };
  const auto bind = [&](std::size_t level, const rdf::QuadIds& quad) {
    const auto triple_positions = positions(node.triples[order[level]]);
    const std::array<TermId, 3> values = {quad.s, quad.p, quad.o};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& position = triple_positions[i];
      if (!position.is_slot) continue;
      TermId& cell = row[position.index];
      if (cell == kUnbound) {
        cell = values[i];
        bound_here[level][bound_count[level]++] = position.index;
      } else if (cell != values[i]) {
        return false;
      }
    }
    return true;
  };

  open(0);
  std::size_t level = 0;
  rdf::QuadIds quad;
  while (true) {
    unbind(level);
    if (!cursors[level].next(quad)) {
      if (level == 0) break;
      --level;
      continue;
    }
    if (!bind(level, quad) || !filters_hold(level + 1)) continue;
    if (level + 1 == depth) {
      co_yield &row;
      continue;
    }
    ++level;
    open(level);
  }
}

}  // namespace query
