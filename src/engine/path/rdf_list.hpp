#pragma once

#include <vector>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine::path {

// The members of the RDF collection that starts at head, in list order. Cells are read from the
// default graph; a cycle, a literal cell, or a cell without exactly one rdf:first and one
// rdf:rest is refused. rdf:nil is the empty list.
Result<std::vector<rdf::Term>> rdf_list(const rdf::Dataset& dataset, rdf::TermView head);

}  // namespace engine::path
