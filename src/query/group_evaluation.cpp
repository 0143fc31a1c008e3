// GROUP BY and the aggregates.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "query/evaluation.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

struct SolutionGroup {
  std::vector<TermId> key;
  std::vector<Row> rows;
};

rdf::Term integer(std::size_t value) {
  return rdf::Term::typed(std::to_string(value), std::string(rdf::vocab::kXsdInteger));
}

}  // namespace

// One aggregate over the solutions of a group; empty for an error.
class AggregateEvaluation {
 public:
  AggregateEvaluation(Evaluation& evaluation, FunctionContext& context, Scope scope)
      : evaluation_(evaluation), context_(context), scope_(scope) {}

  std::optional<TermId> compute(const plan::AggregateBinding& aggregate,
                                const std::vector<Row>& rows) {
    if (!aggregate.argument) return count_rows(aggregate, rows);
    std::vector<TermId> values;
    bool failed = false;
    absl::flat_hash_set<TermId> seen;
    for (const Row& row : rows) {
      evaluation_.next_solution();
      const auto value = evaluation_.evaluate(*aggregate.argument, row, scope_);
      if (!value) {
        failed = true;
        continue;
      }
      if (aggregate.distinct && !seen.insert(*value).second) continue;
      values.push_back(*value);
    }
    switch (aggregate.function) {
      case AggregateFunction::Count:
        return evaluation_.intern(integer(values.size()));
      case AggregateFunction::Sum:
        if (failed) return std::nullopt;
        return sum(values);
      case AggregateFunction::Avg:
        if (failed) return std::nullopt;
        return average(values);
      case AggregateFunction::Min:
        return extreme(values, -1);
      case AggregateFunction::Max:
        return extreme(values, 1);
      case AggregateFunction::Sample:
        if (values.empty()) return std::nullopt;
        return values.front();
      case AggregateFunction::GroupConcat:
        if (failed) return std::nullopt;
        return concatenation(values, aggregate.separator);
    }
    return std::nullopt;
  }

 private:
  std::optional<TermId> count_rows(const plan::AggregateBinding& aggregate,
                                   const std::vector<Row>& rows) {
    if (!aggregate.distinct) return evaluation_.intern(integer(rows.size()));
    const absl::flat_hash_set<Row> distinct(rows.begin(), rows.end());
    return evaluation_.intern(integer(distinct.size()));
  }

  std::optional<rdf::Term> total(const std::vector<TermId>& values) {
    std::optional<rdf::Term> acc = integer(0);
    for (TermId value : values) {
      const std::array<rdf::TermView, 2> operands = {acc->view(), evaluation_.term(value)};
      acc = call_builtin(Operator::Add, operands, context_);
      if (!acc) return std::nullopt;
    }
    return acc;
  }

  std::optional<TermId> sum(const std::vector<TermId>& values) {
    const auto result = total(values);
    if (!result) return std::nullopt;
    return evaluation_.intern(*result);
  }

  std::optional<TermId> average(const std::vector<TermId>& values) {
    if (values.empty()) return evaluation_.intern(integer(0));
    const auto result = total(values);
    if (!result) return std::nullopt;
    const rdf::Term count = integer(values.size());
    const std::array<rdf::TermView, 2> operands = {result->view(), count.view()};
    const auto quotient = call_builtin(Operator::Divide, operands, context_);
    if (!quotient) return std::nullopt;
    return evaluation_.intern(*quotient);
  }

  std::optional<TermId> extreme(const std::vector<TermId>& values, int direction) {
    if (values.empty()) return std::nullopt;
    TermId best = values.front();
    for (TermId value : values) {
      if (order_compare(evaluation_.term(value), evaluation_.term(best)) * direction > 0) {
        best = value;
      }
    }
    return best;
  }

  // The result is a simple literal whatever the tags or datatypes of the strings joined.
  std::optional<TermId> concatenation(const std::vector<TermId>& values,
                                      const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const rdf::TermView term = evaluation_.term(values[i]);
      if (!term.is_literal()) return std::nullopt;
      if (i > 0) text += separator;
      text += term.value;
    }
    return evaluation_.intern(rdf::Term::literal(std::move(text)));
  }

  Evaluation& evaluation_;
  FunctionContext& context_;
  Scope scope_;
};

Generator<const Row*> Evaluation::group(const plan::Group& node, const Row& input, Scope scope) {
  std::vector<SolutionGroup> groups;
  absl::flat_hash_map<std::vector<TermId>, std::size_t> index;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    std::vector<TermId> key;
    next_solution();
    for (const auto& group_key : node.keys) {
      key.push_back(evaluate(group_key.expression, *row, scope).value_or(kUnbound));
    }
    const auto [it, inserted] = index.try_emplace(key, groups.size());
    if (inserted) groups.push_back({std::move(key), {}});
    groups[it->second].rows.push_back(*row);
  }
  // Without GROUP BY the aggregates still give one solution over no solutions at all.
  if (groups.empty() && node.keys.empty()) groups.push_back({});

  AggregateEvaluation aggregates(*this, function_context_, scope);
  Row out;
  for (const SolutionGroup& group : groups) {
    out = *scope.base;
    for (std::size_t i = 0; i < node.keys.size(); ++i) {
      if (node.keys[i].slot) out[*node.keys[i].slot] = group.key[i];
    }
    for (const auto& aggregate : node.aggregates) {
      out[aggregate.slot] = aggregates.compute(aggregate, group.rows).value_or(kUnbound);
    }
    co_yield &out;
  }
}

}  // namespace query
