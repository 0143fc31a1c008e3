#pragma once

#include <cstddef>

#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine {

// The index of every shape node in the compiled shape list. Compilation builds it before any
// shape is lowered; every lowering step that resolves a shape reference looks the term up here
// and reports a term without an index in its own words. Evaluation then follows indices only.
using ShapeIndex = rdf::HashMap<rdf::Term, std::size_t>;

}  // namespace engine
