#pragma once

#include <string>

#include <absl/container/flat_hash_set.h>

#include "query/algebra.hpp"

// What the optimiser and the planner need to know about the variables of a pattern: which may
// be bound by its solutions and which are bound in every one of them. Generated variables count.
namespace query {

using VariableSet = absl::flat_hash_set<std::string>;

VariableSet possible_variables(const GraphPattern& pattern);
VariableSet certain_variables(const GraphPattern& pattern);
// Every variable an expression reads, those of its EXISTS patterns included.
VariableSet expression_variables(const Expression& expression);

bool is_subset(const VariableSet& part, const VariableSet& whole);
bool intersects(const VariableSet& a, const VariableSet& b);

}  // namespace query
