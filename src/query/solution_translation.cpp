// The translation of a query's solution clauses into the algebra: grouping and aggregates,
// HAVING, trailing VALUES, projected expressions, ORDER BY, projection, DISTINCT or REDUCED,
// and the slice, in the order SPARQL defines.

#include <algorithm>

#include <absl/strings/str_cat.h>

#include "query/query_parser.hpp"
#include "query/walk.hpp"
#include "rdf/try.hpp"

namespace query {

// Each step wraps the pattern built so far, so the last step applied is the outermost. The result
// nests as Slice over Reduced or Distinct, over Project, over OrderBy, over the projection's
// Extends, and so on down to the WHERE pattern.
Parsed<GraphPattern> QueryParser::translate(SolutionClauses clauses) {
  GraphPattern pattern = std::move(clauses.where);
  // Each group binding becomes an Extend beneath the Group, so its variable exists when grouping
  // happens.
  for (auto& [variable, expression] : clauses.group_bindings) {
    pattern.value = Extend{std::move(pattern), std::move(variable), std::move(expression)};
  }
  // A query with aggregates but no GROUP BY still gets a Group node, with whatever group keys were
  // collected, possibly none.
  const bool grouped = clauses.has_group_by || !clauses.aggregates.empty();
  if (grouped) {
    if (clauses.star && clauses.form == QueryForm::Select) {
      return fail_at(clauses.select_offset, "SELECT * is not allowed in a grouped query");
    }
    pattern.value =
        Group{std::move(pattern), std::move(clauses.group_keys), std::move(clauses.aggregates)};
  }
  for (auto& condition : clauses.having) {
    pattern.value = Filter{std::move(condition), std::move(pattern)};
  }
  if (clauses.values) {
    // Trailing VALUES joins with the grouped and filtered result, so it applies after HAVING.
    pattern.value = Join{std::move(pattern), GraphPattern{std::move(*clauses.values)}};
  }
  std::vector<Variable> projected;
  if (clauses.form == QueryForm::Select) {
    if (clauses.star) {
      // For SELECT *, the columns are the variables in scope after VALUES has been joined.
      projected = in_scope_variables(pattern);
    } else {
      // The projection is a set: a variable named twice is one column.
      for (const auto& item : clauses.projection) {
        if (std::ranges::find(projected, item.variable) == projected.end()) {
          projected.push_back(item.variable);
        }
      }
    }
    // The column names are taken before translate_projection moves the expressions out of the
    // projection items.
    pattern = VB_TRY(translate_projection(clauses, std::move(pattern), grouped));
  }
  if (!clauses.order.empty()) {
    // ORDER BY sits above the projected expressions, so it can sort by a SELECT alias, and below
    // Project, so it can also sort by variables that are not projected.
    pattern.value = OrderBy{std::move(pattern), std::move(clauses.order)};
  }
  if (clauses.form == QueryForm::Select) {
    pattern.value = Project{std::move(pattern), std::move(projected)};
  }
  if (clauses.distinct) pattern.value = Distinct{std::move(pattern)};
  if (clauses.reduced) pattern.value = Reduced{std::move(pattern)};
  if (clauses.offset != 0 || clauses.limit) {
    pattern.value = Slice{std::move(pattern), clauses.offset, clauses.limit};
  }
  return pattern;
}

// Adds an Extend for each (expression AS ?v) of the projection, in order, and checks what a
// grouped query may project: its grouping variables, aggregates, earlier projected expressions
// and the externally bound variables.
Parsed<GraphPattern> QueryParser::translate_projection(SolutionClauses& clauses,
                                                       GraphPattern pattern, bool grouped) {
  // Starts from the externally bound variables; a grouped query also allows whatever is in scope
  // directly above the Group.
  rdf::HashSet<std::string> allowed(bound_variables_.begin(), bound_variables_.end());
  if (grouped) {
    for (const auto& variable : in_scope_variables(pattern)) allowed.insert(variable.name);
  }
  for (auto& item : clauses.projection) {
    if (!item.expression) {
      if (grouped && !allowed.contains(item.variable.name)) {
        return fail_at(item.offset,
                       absl::StrCat("?", item.variable.name,
                                    " is projected but neither grouped nor aggregated"));
      }
      continue;
    }
    if (grouped) VB_TRY(check_grouped_expression(*item.expression, allowed, item.offset));
    // Recomputed for each item so that a variable assigned by an earlier item counts as in scope,
    // and assigning it again fails.
    const auto in_scope = in_scope_variables(pattern);
    if (std::ranges::find(in_scope, item.variable) != in_scope.end()) {
      return fail_at(item.offset, absl::StrCat("?", item.variable.name,
                                               " is assigned by SELECT but is already in scope"));
    }
    allowed.insert(item.variable.name);
    pattern.value = Extend{std::move(pattern), item.variable, std::move(*item.expression)};
  }
  return pattern;
}

Parsed<void> QueryParser::check_grouped_expression(const Expression& expression,
                                                   const rdf::HashSet<std::string>& allowed,
                                                   std::size_t offset) const {
  // Guards the depth, since this recurses once for each level of expression nesting.
  VB_TRY(check_stack());
  if (const auto* variable = std::get_if<Variable>(&expression.value)) {
    if (!is_generated(*variable) && !allowed.contains(variable->name)) {
      return fail_at(offset, absl::StrCat("?", variable->name,
                                          " is used in SELECT but neither grouped nor aggregated"));
    }
    return {};
  }
  // Starts as success; once an operand fails, later operands are skipped and that first error is
  // returned.
  Parsed<void> checked;
  for_each_operand(expression, [&](const Expression& operand) {
    if (checked) checked = check_grouped_expression(operand, allowed, offset);
  });
  return checked;
}

}  // namespace query
