#pragma once

#include <optional>
#include <string_view>

#include "rdf/dataset.hpp"

namespace engine::inference::axioms {

// Adds to the default graph the axiomatic triples OWL RL inference starts from: the known
// datatypes, the typing that literal values and the XSD derivation of datatypes imply, the
// disjointness of primitive datatypes the data uses, owl:Thing, owl:Nothing and the annotation
// properties; with `both` (RDFS and OWL RL together) also the class equivalences joining the two
// vocabularies.
void owl(rdf::Dataset& dataset, bool both);

// The XSD local name a built-in datatype is derived from, for the datatypes OWL RL types through.
std::optional<std::string_view> datatype_parent(std::string_view local_name);

}  // namespace engine::inference::axioms
