#pragma once

#include "rdf/dataset.hpp"

namespace engine::ontology {

// Copies into the default graph of `data` what validation needs from an ontology: its schema
// statements (class and property declarations, RDFS and OWL axioms, with the blank-node
// structures they use) and its named individuals with everything they reach through IRIs. Every
// copied blank node gets a fresh label, so ontology blank nodes never merge with data ones.
void inoculate(rdf::Dataset& data, const rdf::Dataset& ontology);

}  // namespace engine::ontology
