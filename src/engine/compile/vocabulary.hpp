#pragma once

#include <absl/container/flat_hash_set.h>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine::compile {

// Refuses the SHACL vocabulary the engine does not implement, on the nodes compilation treats as
// shapes or parts of shapes (`known`), and function declarations when `advanced` is set.
Result<void> check_vocabulary(const rdf::Dataset& shapes, bool advanced,
                              const absl::flat_hash_set<rdf::Term>& known);

}  // namespace engine::compile
