#pragma once

#include "engine/compile/compiled_shapes.hpp"
#include "engine/error.hpp"
#include "engine/execute/options.hpp"
#include "engine/output_bound.hpp"
#include "rdf/dataset.hpp"

namespace engine::execute {

// Applies the rules to the data (which keeps the triples they add), validates it, and writes the
// report graph and text. Fails when the report and the warnings would pass `limits`.
Result<ValidationOutcome> validate(const CompiledShapes& compiled, rdf::Dataset& data,
                                   const Options& options, OutputLimits limits = {});

}  // namespace engine::execute
