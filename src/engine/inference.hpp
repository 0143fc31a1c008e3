#pragma once

#include <string_view>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

// RDFS and OWL RL inference: forward chaining of the rules of a mode until nothing new follows.
// Modes: "" and "none" (no inference), "rdfs", "owlrl", "both"; anything else is refused.
namespace engine::inference {

// Adds the inferred triples to the default graph. With named graphs, the rules run over the
// union of all graphs and the dataset is left unchanged on an error.
Result<void> expand(rdf::Dataset& dataset, std::string_view mode);

// Adds every inferred triple that the data does not already hold in some graph to the graph
// named `destination`; nothing else changes, and nothing does on an error.
Result<void> expand_into(rdf::Dataset& dataset, std::string_view mode, rdf::TermView destination);

// The fixpoint over one dataset, in place: the rules read and write its default graph.
Result<void> expand_inner(rdf::Dataset& dataset, std::string_view mode);

}  // namespace engine::inference
