#pragma once

#include "rdf/dataset.hpp"

namespace engine::graph {

// A copy of the dataset whose default graph also holds every triple of every named graph.
rdf::Dataset with_union(const rdf::Dataset& dataset);
// The same union built in place, for callers that own the dataset and need no copy.
void add_union(rdf::Dataset& dataset);

// Inserts into target every quad of after that before does not contain, in after's order.
void commit_additions(rdf::Dataset& target, const rdf::Dataset& before, const rdf::Dataset& after);

}  // namespace engine::graph
