#pragma once

#include <span>
#include <vector>

#include "query/algebra.hpp"

// Making variables visible in a query's projection, so that the values a run gives them reach
// the pattern.
namespace engine::sparql {

// The node under a SELECT's DISTINCT, REDUCED and LIMIT/OFFSET wrappers (and under ORDER BY when
// asked): where its projection sits, if it has one.
query::GraphPattern& under_solution_modifiers(query::GraphPattern& pattern, bool through_order_by);

// Appends to the projection every variable it lacks, in order.
void append_missing(std::vector<query::Variable>& projection,
                    std::span<const query::Variable> variables);

}  // namespace engine::sparql
