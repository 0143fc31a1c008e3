// Solution modifiers: ORDER BY, projection, DISTINCT, REDUCED and slices.

#include <algorithm>

#include "query/evaluation.hpp"
#include "query/row.hpp"
#include "rdf/hash_table.hpp"

namespace query {

Generator<const Row*> Evaluation::order_by(const plan::OrderBy& node, const Row& input,
                                           Scope scope) {
  struct Keyed {
    Row row;
    std::vector<TermId> keys;
  };
  std::vector<Keyed> rows;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    Keyed keyed{*row, {}};
    next_solution();
    for (const auto& condition : node.conditions) {
      keyed.keys.push_back(evaluate(condition.expression, *row, scope).value_or(kUnbound));
    }
    rows.push_back(std::move(keyed));
  }
  // Unbound keys sort first; stable, so ties keep their order.
  std::ranges::stable_sort(rows, [&](const Keyed& a, const Keyed& b) {
    for (std::size_t i = 0; i < node.conditions.size(); ++i) {
      const TermId x = a.keys[i], y = b.keys[i];
      if (x == y) continue;
      int order = 0;
      if (x == kUnbound) {
        order = -1;
      } else if (y == kUnbound) {
        order = 1;
      } else {
        order = order_compare(term(x), term(y));
      }
      if (order == 0) continue;
      return node.conditions[i].descending ? order > 0 : order < 0;
    }
    return false;
  });
  for (const Keyed& keyed : rows) co_yield &keyed.row;
}

Generator<const Row*> Evaluation::project(const plan::Project& node, const Row& input,
                                          Scope scope) {
  // Inside LATERAL the sub-select sees the left solution's values of the variables it projects;
  // the others are its own. The input is the base: a projection takes no bindings pushed in.
  Row visible;
  Scope inner = scope;
  if (scope.base != scope.everywhere) {
    visible = *scope.everywhere;
    for (plan::Slot slot : node.slots) visible[slot] = input[slot];
    inner.base = &visible;
  }
  auto solutions = evaluate(*node.inner, *inner.base, inner);
  Row projected;
  while (const Row* row = solutions.next()) {
    // What the scope fixes stays bound: it is the same everywhere in the query.
    projected = *scope.base;
    for (plan::Slot slot : node.slots) {
      if ((*row)[slot] != kUnbound) projected[slot] = (*row)[slot];
    }
    co_yield &projected;
  }
}

Generator<const Row*> Evaluation::distinct(const plan::Distinct& node, const Row& input,
                                           Scope scope) {
  rdf::HashSet<Row> seen;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    if (seen.insert(*row).second) co_yield row;
  }
}

Generator<const Row*> Evaluation::reduced(const plan::Reduced& node, const Row& input,
                                          Scope scope) {
  // Dropping only adjacent repeats keeps REDUCED streaming.
  Row previous;
  bool first = true;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    if (!first && *row == previous) continue;
    first = false;
    previous = *row;
    co_yield row;
  }
}

Generator<const Row*> Evaluation::slice(const plan::Slice& node, const Row& input, Scope scope) {
  if (node.limit && *node.limit == 0) co_return;
  std::uint64_t skipped = 0, given = 0;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    if (skipped < node.offset) {
      ++skipped;
      continue;
    }
    co_yield row;
    if (node.limit && ++given >= *node.limit) co_return;
  }
}

}  // namespace query
