#pragma once

#include "engine/compile/compiled_shapes.hpp"
#include "engine/error.hpp"
#include "engine/execute/options.hpp"
#include "engine/output_bound.hpp"
#include "engine/pattern/pattern.hpp"
#include "rdf/dataset.hpp"

namespace engine::execute {

// Applies the rules to the data (which keeps the triples they add), validates it, and writes the
// report graph and text. Every search of the validation draws on the allowance. Fails when the
// report and the warnings would pass `limits`.
Result<ValidationOutcome> validate(const CompiledShapes& compiled, rdf::Dataset& data,
                                   const Options& options, MatchAllowance& matching,
                                   OutputLimits limits = {});

}  // namespace engine::execute
