#pragma once

#include <span>

#include "engine/components/component.hpp"
#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::compile {

using TermSet = rdf::HashSet<rdf::Term>;

// The nodes compilation reads as shapes: nodes typed as shapes, nodes with targets or rules,
// nodes with sh:property or sh:node of their own (parameter declarations excepted), every node
// used as a shape, and every filter shape.
Result<TermSet> shape_set(const rdf::Dataset& shapes);

// The nodes whose statements the vocabulary check examines: the shapes, their rules, targets and
// SPARQL constraints, and the declarations of the custom constraint components.
TermSet known_nodes(const rdf::Dataset& shapes, const TermSet& shape_nodes,
                    std::span<const components::Component> components);

}  // namespace engine::compile
