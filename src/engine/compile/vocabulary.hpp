#pragma once

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::compile {

// Refuses the SHACL vocabulary the engine does not implement, on the nodes compilation treats as
// shapes or parts of shapes (`known`), and function declarations when `advanced` is set.
Result<void> check_vocabulary(const rdf::Dataset& shapes, bool advanced,
                              const rdf::HashSet<rdf::Term>& known);

}  // namespace engine::compile
