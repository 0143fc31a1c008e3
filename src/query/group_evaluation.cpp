// GROUP BY and the aggregates.

#include "query/evaluation.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

// The values one aggregate's argument took over a group. A plain COUNT keeps only how many.
struct ArgumentValues {
  // values holds each successful result in solution order, but only when keeps_values holds. bound
  // counts every success either way. failed records that at least one solution's evaluation
  // failed.
  std::vector<TermId> values;
  std::size_t bound = 0;
  bool failed = false;
};

// What the aggregates need of a group's solutions: how many there are, the values of each
// aggregate's argument, and the solutions themselves only when COUNT(DISTINCT *) must compare
// them whole.
struct SolutionGroup {
  // key holds one value per GROUP BY expression, with kUnbound wherever the expression failed.
  std::vector<TermId> key;
  std::size_t size = 0;
  std::vector<ArgumentValues> arguments;
  // rows stays empty unless counts_distinct_rows holds for the node.
  std::vector<Row> rows;
};

bool keeps_values(const plan::AggregateBinding& aggregate) {
  // Only a non-DISTINCT COUNT(expr) can be answered from the count of bound values alone.
  return aggregate.function != AggregateFunction::Count || aggregate.distinct;
}

bool counts_distinct_rows(const plan::Group& node) {
  // COUNT(DISTINCT *) is the one aggregate with no argument and the distinct flag set.
  return std::ranges::any_of(node.aggregates, [](const plan::AggregateBinding& aggregate) {
    return !aggregate.argument && aggregate.distinct;
  });
}

rdf::Term integer(std::size_t value) {
  return rdf::Term::typed(std::to_string(value), std::string(rdf::vocab::kXsdInteger));
}

}  // namespace

// One aggregate over the solutions of a group; empty for an error.
class AggregateEvaluation {
 public:
  AggregateEvaluation(Evaluation& evaluation, FunctionContext& context)
      : evaluation_(evaluation), context_(context) {}

  // index is the aggregate's position, used both in node.aggregates and in group.arguments.
  std::optional<TermId> compute(const plan::AggregateBinding& aggregate, std::size_t index,
                                const SolutionGroup& group) {
    if (!aggregate.argument) return count_rows(aggregate, group);
    const ArgumentValues& argument = group.arguments[index];
    // A plain COUNT(expr) counts successes; failed evaluations are simply skipped.
    if (!keeps_values(aggregate)) return evaluation_.count_term(argument.bound);
    // COUNT, MIN, MAX and SAMPLE ignore failed evaluations. SUM, AVG and GROUP_CONCAT become
    // errors if any value failed.
    const bool failed = argument.failed;
    std::vector<TermId> values;
    rdf::HashSet<TermId> seen;
    for (TermId value : argument.values) {
      // DISTINCT drops repeated TermIds and keeps the first occurrence, so the original order
      // survives.
      if (aggregate.distinct && !seen.insert(value).second) continue;
      values.push_back(value);
    }
    switch (aggregate.function) {
      case AggregateFunction::Count:
        return evaluation_.count_term(values.size());
      case AggregateFunction::Sum:
        if (failed) return std::nullopt;
        return sum(values);
      case AggregateFunction::Avg:
        if (failed) return std::nullopt;
        return average(values);
      case AggregateFunction::Min:
        // MIN passes -1 so that the comparison's sign is flipped and a smaller value wins; ties
        // keep the earlier value.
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
    // This is reached only for a function value not listed in the switch.
    return std::nullopt;
  }

 private:
  std::optional<TermId> count_rows(const plan::AggregateBinding& aggregate,
                                   const SolutionGroup& group) {
    if (!aggregate.distinct) return evaluation_.count_term(group.size);
    const rdf::HashSet<Row> distinct(group.rows.begin(), group.rows.end());
    return evaluation_.count_term(distinct.size());
  }

  std::optional<rdf::Term> total(const std::vector<TermId>& values) {
    // The sum folds the values through the Add builtin starting from integer 0, so an empty group
    // sums to 0. Any failure of Add makes the whole sum an error.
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
    // An empty group averages to integer 0. Otherwise 1, 2 and 4 total 7, which Divide splits by
    // the integer 3.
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
      // order_compare decides the order. Multiplying by direction lets one loop serve both MIN and
      // MAX.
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
      // Any value that is not a literal makes the result an error. Only each literal's lexical
      // value is joined.
      if (!term.is_literal()) return std::nullopt;
      // The separator goes only between values, so "a" and "b" with ", " give "a, b".
      if (i > 0) text += separator;
      text += term.value;
    }
    return evaluation_.intern(rdf::Term::literal(std::move(text)));
  }

  Evaluation& evaluation_;
  FunctionContext& context_;
};

Generator<const Row*> Evaluation::group(const plan::Group& node, const Row& input, Scope scope) {
  const bool keep_rows = counts_distinct_rows(node);
  std::vector<SolutionGroup> groups;
  // index maps a key to its position in groups, so groups are emitted in the order their first
  // solution arrived.
  rdf::HashMap<std::vector<TermId>, std::size_t> index;
  std::vector<TermId> key;
  auto solutions = evaluate(*node.inner, input, scope);
  while (const Row* row = solutions.next()) {
    next_solution();
    key.clear();
    for (const auto& group_key : node.keys) {
      // Rows whose key expression fails all share the kUnbound value for that key.
      key.push_back(evaluate(group_key.expression, *row, scope).value_or(kUnbound));
    }
    auto found = index.find(key);
    if (found == index.end()) {
      found = index.emplace(key, groups.size()).first;
      // A new group gets one ArgumentValues per aggregate, which keeps the positions aligned with
      // node.aggregates.
      groups.push_back({key, 0, std::vector<ArgumentValues>(node.aggregates.size()), {}});
    }
    SolutionGroup& group = groups[found->second];
    ++group.size;
    for (std::size_t i = 0; i < node.aggregates.size(); ++i) {
      const plan::AggregateBinding& aggregate = node.aggregates[i];
      // Argument-less aggregates need only size or rows, not per-argument values.
      if (!aggregate.argument) continue;
      ArgumentValues& argument = group.arguments[i];
      const auto value = evaluate(*aggregate.argument, *row, scope);
      if (!value) {
        argument.failed = true;
        continue;
      }
      ++argument.bound;
      if (keeps_values(aggregate)) argument.values.push_back(*value);
    }
    if (keep_rows) group.rows.push_back(*row);
  }
  // Without GROUP BY the aggregates still give one solution over no solutions at all.
  if (groups.empty() && node.keys.empty()) {
    // With GROUP BY, empty input yields no groups and so no solutions.
    groups.push_back({{}, 0, std::vector<ArgumentValues>(node.aggregates.size()), {}});
  }

  AggregateEvaluation aggregates(*this, function_context_);
  Row out;
  for (const SolutionGroup& group : groups) {
    // Each output starts from scope.base, so slots the grouping does not set keep the base row's
    // values.
    out = *scope.base;
    for (std::size_t i = 0; i < node.keys.size(); ++i) {
      // Keys without a slot group solutions without binding a variable.
      if (node.keys[i].slot) out[*node.keys[i].slot] = group.key[i];
    }
    for (std::size_t i = 0; i < node.aggregates.size(); ++i) {
      // A failed aggregate leaves its slot unbound instead of dropping the group.
      out[node.aggregates[i].slot] =
          aggregates.compute(node.aggregates[i], i, group).value_or(kUnbound);
    }
    // out is reused for every group, so a consumer must copy the row before pulling the next one.
    co_yield &out;
  }
}

}  // namespace query
