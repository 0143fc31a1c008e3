#pragma once

#include <cstddef>
#include <vector>

#include "engine/constraints/shape_index.hpp"
#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"
#include "structural_model/iri.hpp"

// What lowering a constraint reads about the shapes around the one that carries it.
namespace engine::constraints {

// The index of a referenced shape; "Unknown shape {}" for a node that is not a compiled shape.
Result<std::size_t> resolve(const ShapeIndex& index, const rdf::Term& shape);

// The qualified value shapes of the other property shapes of every parent of `property` (the
// nodes whose sh:property it is), except `own`, as ascending shape indices.
Result<std::vector<std::size_t>> qualified_siblings(const rdf::Dataset& shapes,
                                                    rdf::TermView property, const rdf::Term& own,
                                                    const ShapeIndex& index);

// The predicates a closed shape allows: the ignored ones and the IRI paths of its own property
// shapes.
Result<rdf::HashSet<rdf::Term>> closed_predicates(
    const rdf::Dataset& shapes, rdf::TermView shape,
    const std::vector<shacl_structural_model::Iri>& ignored);

}  // namespace engine::constraints
