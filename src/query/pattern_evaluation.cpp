// The graph-pattern operators that combine solutions: joins, optional parts, unions, filters,
// graphs, extensions, MINUS, inline data and SERVICE.

#include "query/evaluation.hpp"
#include "query/minus_index.hpp"
#include "query/row.hpp"
#include "rdf/hash_table.hpp"

namespace query {

namespace {

// Solutions of a pattern evaluated on its own, indexed by the variables every one of them binds
// (those of the scope's base excepted), so a join finds partners without a full scan.
class HashedSolutions {
 public:
  // Key slots are those the base leaves unbound yet every stored row binds. With no rows, nothing
  // is indexed and `candidates` offers none.
  HashedSolutions(std::vector<Row> rows, const Row& base) : rows_(std::move(rows)) {
    if (rows_.empty()) return;
    for (std::size_t slot = 0; slot < base.size(); ++slot) {
      if (base[slot] != kUnbound) continue;
      if (std::ranges::all_of(rows_, [slot](const Row& row) { return row[slot] != kUnbound; })) {
        key_slots_.push_back(slot);
      }
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
      index_[key(rows_[index])].push_back(index);
    }
  }

  // Calls `visit` with every solution that may be compatible with `row`.
  template <typename F>
  void candidates(const Row& row, F&& visit) const {
    // Only a row binding every key slot can use the index. Otherwise, or with no key slots at all,
    // every stored row is offered and the caller's merge decides compatibility.
    const bool keyed = !key_slots_.empty() && std::ranges::all_of(key_slots_, [&](std::size_t s) {
      return row[s] != kUnbound;
    });
    if (!keyed) {
      for (const Row& candidate : rows_) visit(candidate);
      return;
    }
    // A stored row with a different value on any key slot cannot be compatible, so a miss offers
    // no candidates.
    const auto found = index_.find(key(row));
    if (found == index_.end()) return;
    for (std::size_t index : found->second) visit(rows_[index]);
  }

 private:
  std::vector<TermId> key(const Row& row) const {
    std::vector<TermId> out;
    out.reserve(key_slots_.size());
    for (std::size_t slot : key_slots_) out.push_back(row[slot]);
    return out;
  }

  std::vector<Row> rows_;
  std::vector<std::size_t> key_slots_;
  rdf::HashMap<std::vector<TermId>, std::vector<std::size_t>> index_;
};

}  // namespace

// With `push_right`, the right side runs once per left solution, taking it as input. Otherwise it
// runs once against the scope's base, is hashed, and each left row is merged with its candidates.
Generator<const Row*> Evaluation::join(const plan::Join& node, const Row& input, Scope scope) {
  auto left = evaluate(*node.left, input, scope);
  if (node.push_right) {
    while (const Row* row = left.next()) {
      auto right = evaluate(*node.right, *row, scope);
      while (const Row* joined = right.next()) co_yield joined;
    }
    co_return;
  }
  const HashedSolutions right(materialise(dispatch(*node.right, *scope.base, scope)), *scope.base);
  Row merged;
  std::vector<Row> matches;
  while (const Row* row = left.next()) {
    matches.clear();
    right.candidates(*row, [&](const Row& candidate) {
      // Each candidate merges into a fresh copy of the left row.
      merged = *row;
      if (merge_compatible(merged, candidate)) matches.push_back(merged);
    });
    // The callback cannot `co_yield` from this coroutine, so matches are buffered and yielded
    // after the scan. They stay valid until the next left row clears them.
    for (const Row& match : matches) co_yield &match;
  }
}

// The optional part is hashed once unless pushed. A left row with no accepted extension is yielded
// unchanged, so a condition rejecting every merge still keeps the left row.
Generator<const Row*> Evaluation::left_join(const plan::LeftJoin& node, const Row& input,
                                            Scope scope) {
  std::optional<HashedSolutions> right;
  if (!node.push_right) {
    right.emplace(materialise(dispatch(*node.right, *scope.base, scope)), *scope.base);
  }
  const auto accepted = [&](const Row& row) {
    if (!node.condition) return true;
    next_solution();
    return holds(*node.condition, row, scope);
  };
  auto left = evaluate(*node.left, input, scope);
  Row merged;
  std::vector<Row> matches;
  while (const Row* row = left.next()) {
    bool matched = false;
    if (right) {
      matches.clear();
      right->candidates(*row, [&](const Row& candidate) {
        merged = *row;
        if (merge_compatible(merged, candidate) && accepted(merged)) matches.push_back(merged);
      });
      matched = !matches.empty();
      for (const Row& match : matches) co_yield &match;
    } else {
      auto extended = evaluate(*node.right, *row, scope);
      while (const Row* joined = extended.next()) {
        if (!accepted(*joined)) continue;
        matched = true;
        co_yield joined;
      }
    }
    if (!matched) co_yield row;
  }
}

// All of the left branch's solutions come before the right's, and duplicates are kept.
Generator<const Row*> Evaluation::union_of(const plan::Union& node, const Row& input, Scope scope) {
  for (const plan::Pattern* branch : {&*node.left, &*node.right}) {
    auto solutions = evaluate(*branch, input, scope);
    while (const Row* row = solutions.next()) co_yield row;
  }
}

// Each left solution becomes the base of the right side's scope, so a projection inside sees the
// left values of the variables it projects.
Generator<const Row*> Evaluation::lateral(const plan::Lateral& node, const Row& input,
                                          Scope scope) {
  auto left = evaluate(*node.left, input, scope);
  while (const Row* row = left.next()) {
    const Scope inner{row, scope.everywhere, scope.graphs};
    auto right = evaluate(*node.right, *row, inner);
    while (const Row* joined = right.next()) co_yield joined;
  }
}

Generator<const Row*> Evaluation::filter(const plan::Filter& node, const Row& input, Scope scope) {
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    next_solution();
    if (holds(node.condition, *row, scope)) co_yield row;
  }
}

Generator<const Row*> Evaluation::graph(const plan::Graph& node, const Row& input, Scope scope) {
  // `named_graphs_`, when set, replaces the dataset's own graph names.
  const std::vector<TermId> all_named = named_graphs_ ? *named_graphs_ : dataset_.graph_names();
  const TermId name = position(node.name, input);
  std::vector<TermId> names;
  // An unbound name walks every named graph, binding the slot to each one. A bound name outside
  // the named graphs yields nothing.
  if (name == kUnbound) {
    names = all_named;
  } else if (std::ranges::find(all_named, name) != all_named.end()) {
    names.push_back(name);
  }
  Row row = input;
  for (const TermId& graph_name : names) {
    if (node.name.is_slot) row[node.name.index] = graph_name;
    // The span points into `names`, which outlives every inner evaluation, and limits matching to
    // this one graph.
    const Scope inner{scope.base, scope.everywhere, std::span<const TermId>(&graph_name, 1)};
    auto solutions = evaluate(*node.inner, row, inner);
    while (const Row* solution = solutions.next()) co_yield solution;
  }
}

Generator<const Row*> Evaluation::extend(const plan::Extend& node, const Row& input, Scope scope) {
  auto solutions = evaluate(*node.inner, input, scope);
  Row extended;
  while (const Row* row = solutions.next()) {
    if (!node.same_solution) next_solution();
    const std::optional<TermId> value = evaluate(node.expression, *row, scope);
    const TermId current = (*row)[node.slot];
    if (current != kUnbound) {
      // The variable came bound from outside: the result must agree with it.
      if (!value || *value == current) co_yield row;
      continue;
    }
    extended = *row;
    // An expression without a value leaves the slot unbound but keeps the solution.
    extended[node.slot] = value.value_or(kUnbound);
    co_yield &extended;
  }
}

Generator<const Row*> Evaluation::minus(const plan::Minus& node, const Row& input, Scope scope) {
  // The right side is evaluated once against the base, not per left row, so the left side's
  // bindings never reach it.
  MinusIndex removed(materialise(dispatch(*node.right, *scope.base, scope)), *scope.base);
  auto left = evaluate(*node.left, input, scope);
  while (const Row* row = left.next()) {
    if (!removed.excludes(*row)) co_yield row;
  }
}

// `UNDEF` cells keep the input's value. A defined cell clashing with an input value drops the data
// row. Example: with input `?x = a`, the row (b) on `?x` is dropped and the row (UNDEF) yields `?x
// = a`.
Generator<const Row*> Evaluation::values(const plan::Values& node, const Row& input, Scope) {
  Row row;
  for (const auto& cells : node.rows) {
    // `row` is reused, so each yielded pointer is valid only until the next data row starts.
    row = input;
    bool fits = true;
    for (std::size_t column = 0; column < cells.size() && fits; ++column) {
      if (cells[column] == plan::kUndef) continue;
      const TermId value = constant(cells[column]);
      TermId& cell = row[node.slots[column]];
      fits = cell == kUnbound || cell == value;
      cell = value;
    }
    if (fits) co_yield &row;
  }
}

Generator<const Row*> Evaluation::service(const plan::Service& node, const Row& input, Scope) {
  // A silent `SERVICE` yields the input once, as if the remote part matched with no bindings.
  // Without `SILENT`, evaluation fails.
  if (node.silent) {
    co_yield &input;
    co_return;
  }
  fail(EvaluationError::message("SERVICE is not supported"));
}

}  // namespace query
