#pragma once

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/rule.hpp"
#include "structural_model/target.hpp"

namespace engine {

class Functions;

namespace structural {

// An sh:SPARQLRule or sh:TripleRule node, read.
Result<shacl_structural_model::ShaclRule> rule(const rdf::Dataset& shapes, rdf::TermView node,
                                               const Functions& functions);

// A SPARQL-based target type: its sh:select query and declared parameters.
Result<shacl_structural_model::SparqlTargetType> target_type(const rdf::Dataset& shapes,
                                                             rdf::TermView node);

}  // namespace structural
}  // namespace engine
