#pragma once

#include <optional>
#include <string>

#include "query/algebra.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/stack_guard.hpp"

// What the optimiser and the planner need to know about the variables of a pattern: which may
// be bound by its solutions and which are bound in every one of them. Generated variables count.
// Each walk recurses through the tree and gives nothing once the thread's stack runs short.
namespace query {

using VariableSet = rdf::HashSet<std::string>;

std::optional<VariableSet> possible_variables(const GraphPattern& pattern,
                                              const rdf::StackGuard& stack);
std::optional<VariableSet> certain_variables(const GraphPattern& pattern,
                                             const rdf::StackGuard& stack);
// Every variable a pattern names anywhere, whether it binds or only reads it.
std::optional<VariableSet> mentioned_variables(const GraphPattern& pattern,
                                               const rdf::StackGuard& stack);
// Every variable an expression reads: an EXISTS reads every variable its pattern mentions.
std::optional<VariableSet> expression_variables(const Expression& expression,
                                                const rdf::StackGuard& stack);

bool is_subset(const VariableSet& part, const VariableSet& whole);
bool intersects(const VariableSet& a, const VariableSet& b);

}  // namespace query
