#pragma once

#include "query/algebra.hpp"

namespace query {

// Whether two runs of the pattern over the same data with the same bindings give the same
// solutions: it calls none of RAND, BNODE, UUID, STRUUID and NOW, whose values differ from run to
// run, and no function by IRI but the XSD casts, since an extension function may do anything.
bool is_repeatable(const GraphPattern& pattern);

}  // namespace query
