#pragma once

#include "query/algebra.hpp"

namespace query {

// Rewrites a pattern into an equivalent one that evaluates faster: adjacent basic graph patterns
// merge into one (so the join order covers all their triples), and each conjunct of a filter
// moves down to the deepest pattern that binds all its variables in every solution.
void optimise(GraphPattern& pattern);

}  // namespace query
