#pragma once

#include <span>
#include <variant>

#include "engine/components/component.hpp"
#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"
#include "structural_model/node_shape.hpp"
#include "structural_model/path.hpp"
#include "structural_model/property_shape.hpp"

namespace engine {

class Functions;

namespace structural {

// Every sh:path object of a shapes graph, parsed once before any shape is read.
using PathCache = rdf::HashMap<rdf::Term, shacl_structural_model::ShaclPath>;

// One shape as read: a node shape, or a property shape when it has sh:path.
using StructuralShape =
    std::variant<shacl_structural_model::NodeShape, shacl_structural_model::PropertyShape>;

// Reads one shape node into the structural model with every check of the reader; the first
// failure ends the reading.
Result<StructuralShape> read_shape(const rdf::Dataset& shapes, rdf::TermView shape,
                                   const PathCache& paths, bool advanced,
                                   const Functions& functions,
                                   std::span<const components::Component> components);

}  // namespace structural
}  // namespace engine
