#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/compile/target.hpp"
#include "engine/error.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/pattern/pattern.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::execute {

// The focus nodes of targets over the data, without duplicates, sorted by N-Triples text.
// SPARQL-based targets select nothing unless `advanced` is set. Every question here is one call,
// whose searches draw on the allowance given.
Result<std::vector<rdf::Term>> focus_nodes_with_advanced(const CompiledShapes& compiled,
                                                         std::span<const compile::Target> targets,
                                                         const rdf::Dataset& data, bool advanced,
                                                         MatchAllowance& matching);

// The focus nodes a validation or expansion uses for one shape, after the caller's focus_nodes
// and use_shapes settings, as ids of the run's data.
Result<std::vector<rdf::TermId>> selected_focus_ids(std::span<const compile::Target> targets,
                                                    RunData& run, const Options& options);

// The focus nodes of the shape whose node has this N-Triples text.
Result<std::vector<rdf::Term>> shape_focus_nodes(const CompiledShapes& compiled,
                                                 std::string_view shape, const rdf::Dataset& data,
                                                 bool advanced, MatchAllowance& matching);

// Which active node shapes target which data nodes; the shapes of each node sorted by text.
using TargetingIndex = rdf::HashMap<rdf::Term, std::vector<rdf::Term>>;
Result<TargetingIndex> targeting_index(const CompiledShapes& compiled, const rdf::Dataset& data,
                                       const rdf::HashSet<rdf::Term>& skip,
                                       MatchAllowance& matching);

}  // namespace engine::execute
