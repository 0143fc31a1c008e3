#pragma once

#include <span>
#include <utility>

#include <absl/functional/function_ref.h>

#include "rdf/dataset.hpp"

namespace engine::inference {

using Edge = std::pair<rdf::TermId, rdf::TermId>;  // from, to

// Calls `out(a, b)` once for every pair of the graph's nodes joined by a path of one or more
// edges, in time that follows the pairs written rather than the paths that lead to them. The
// strongly connected components are found first; each component's reach is then built from the
// reaches of the components it points to, the one nearest it first, so that a component already
// inside the reach is not merged again (a graph that is already transitive costs its edges).
void for_each_reachable_pair(std::span<const Edge> edges,
                             absl::FunctionRef<void(rdf::TermId, rdf::TermId)> out);

}  // namespace engine::inference
