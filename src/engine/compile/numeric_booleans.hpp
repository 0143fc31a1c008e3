#pragma once

#include <optional>

#include "rdf/dataset.hpp"

namespace engine::compile {

// Reads "1"^^xsd:boolean as false on the SHACL parameters that take a boolean (sh:closed,
// sh:uniqueLang, sh:deactivated, sh:qualifiedValueShapesDisjoint, sh:optional), for callers that
// do not treat numeric lexical forms as booleans. Every other form is left as it is. Returns the
// dataset as it was before when the rewrite changed it; nothing when there was nothing to change,
// so the caller copies the graph only when the copy can differ.
std::optional<rdf::Dataset> rewrite_numeric_booleans(rdf::Dataset& shapes);

}  // namespace engine::compile
