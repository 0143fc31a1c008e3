#pragma once

#include <vector>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"
#include "structural_model/component.hpp"

namespace engine::constraints {

// The SHACL Core constraint parameters of one shape node, in a fixed order, with the form of
// every value checked. Counts, lengths, patterns and shape references are interpreted later,
// when the shape is lowered.
Result<std::vector<shacl_structural_model::Component>> read(const rdf::Dataset& shapes,
                                                            rdf::TermView shape, bool is_property);

// Every node the shapes graph uses as a shape: values of sh:property, sh:node, sh:not,
// sh:qualifiedValueShape, the members of sh:and, sh:or and sh:xone lists, and rule conditions.
Result<rdf::HashSet<rdf::Term>> shape_references(const rdf::Dataset& shapes);

}  // namespace engine::constraints
