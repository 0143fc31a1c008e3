#pragma once

#include "rdf/dataset.hpp"

namespace engine::compile {

// Reads "1"^^xsd:boolean as false on the SHACL parameters that take a boolean (sh:closed,
// sh:uniqueLang, sh:deactivated, sh:qualifiedValueShapesDisjoint, sh:optional), for callers that
// do not treat numeric lexical forms as booleans. Every other form is left as it is.
void rewrite_numeric_booleans(rdf::Dataset& shapes);

}  // namespace engine::compile
