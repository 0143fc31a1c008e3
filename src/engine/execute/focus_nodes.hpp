#pragma once

#include <span>
#include <vector>

#include "engine/compile/target.hpp"
#include "engine/error.hpp"
#include "engine/functions/functions.hpp"
#include "engine/graph/shapes_blank_nodes.hpp"
#include "engine/pattern/pattern.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::execute {

// The focus nodes of a list of targets, duplicates merged: data terms by id, and the terms the
// data does not hold (sh:targetNode values, computed SPARQL results) as terms.
struct FocusSet {
  rdf::HashSet<rdf::TermId> ids;
  rdf::HashSet<rdf::Term> others;
};

// Evaluates targets over the default graph of the data; SPARQL targets only when `advanced`. The
// shapes graph's blank nodes among the targets (sh:targetNode values, a shape that is its own
// class, parameter values of custom targets) stand for their data-side nodes. The searches of
// SPARQL targets draw on the allowance.
Result<FocusSet> collect_focus_nodes(std::span<const compile::Target> targets,
                                     const rdf::Dataset& data, const Functions& functions,
                                     bool advanced, graph::ShapesBlankNodes& blank_nodes,
                                     MatchAllowance& matching);

}  // namespace engine::execute
