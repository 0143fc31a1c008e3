// Basic graph patterns: index nested loops over the triples in a chosen order, with filters
// checked as soon as the variables they read are bound.

#include <array>
#include <limits>
#include <memory>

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

  std::vector<bool> bound(input.size());
  for (std::size_t slot = 0; slot < input.size(); ++slot) bound[slot] = input[slot] != kUnbound;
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

  std::vector<std::size_t> order;
  std::vector<bool> chosen(node.triples.size());
  for (std::size_t step = 0; step < node.triples.size(); ++step) {
    std::size_t best = 0;
    double best_cost = std::numeric_limits<double>::infinity();
    for (std::size_t index = 0; index < node.triples.size(); ++index) {
      if (chosen[index]) continue;
      double cost = sizes[index];
      bool connected = false, has_variable = false;
      const auto triple_positions = positions(node.triples[index]);
      for (std::size_t i = 0; i < 3; ++i) {
        const auto& position = triple_positions[i];
        if (!position.is_slot) continue;
        has_variable = true;
        if (!bound[position.index]) continue;
        connected = true;
        if (input[position.index] == kUnbound) cost /= kBoundDivisor[i];
      }
      // A pattern sharing no variable with what is bound so far would multiply the solutions.
      if (step > 0 && has_variable && !connected) cost = cost * 1e9 + 1e9;
      if (cost < best_cost) {
        best_cost = cost;
        best = index;
      }
    }
    chosen[best] = true;
    order.push_back(best);
    for (const auto& position : positions(node.triples[best])) {
      if (position.is_slot) bound[position.index] = true;
    }
  }
  auto made = std::make_unique<const std::vector<std::size_t>>(std::move(order));
  return *orders_.try_emplace(key, std::move(made)).first->second;
}

Generator<const Row*> Evaluation::bgp(const plan::Bgp& node, const Row& input, Scope scope) {
  const std::vector<std::size_t>& order = triple_order(node, input, scope);
  const std::size_t depth = order.size();
  Row row = input;

  // The level after whose binding each filter can be checked (0: before any triple).
  std::vector<std::vector<std::size_t>> filters_at(depth + 1);
  {
    std::vector<bool> bound(row.size());
    for (std::size_t slot = 0; slot < row.size(); ++slot) bound[slot] = row[slot] != kUnbound;
    std::vector<std::size_t> ready_at(node.filters.size(), depth);
    for (std::size_t level = 0; level <= depth; ++level) {
      if (level > 0) {
        for (const auto& position : positions(node.triples[order[level - 1]])) {
          if (position.is_slot) bound[position.index] = true;
        }
      }
      for (std::size_t f = 0; f < node.filters.size(); ++f) {
        if (ready_at[f] != depth || level == depth) continue;
        if (std::ranges::all_of(node.filter_slots[f], [&](plan::Slot s) { return bound[s]; })) {
          ready_at[f] = level;
        }
      }
    }
    for (std::size_t f = 0; f < node.filters.size(); ++f) filters_at[ready_at[f]].push_back(f);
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
