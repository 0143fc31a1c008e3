#pragma once

#include <string>
#include <vector>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/error.hpp"
#include "engine/execute/options.hpp"
#include "engine/graph/shapes_blank_nodes.hpp"
#include "engine/output_bound.hpp"
#include "engine/pattern/pattern.hpp"
#include "rdf/dataset.hpp"

namespace engine::execute {

// Adds what the rules infer to the data's default graph; returns the recursion warnings of the
// rules' conditions and filter shapes, which may take at most `limits.text_bytes` bytes. The
// searches of the expansion draw on the allowance.
Result<std::vector<std::string>> expand_rules(const CompiledShapes& compiled, rdf::Dataset& data,
                                              const Options& options, MatchAllowance& matching,
                                              OutputLimits limits = {});

// The same within a validation, whose shapes-graph blank nodes stay the same data-side nodes from
// the rules to the report, and whose warnings count against the validation's output.
Result<std::vector<std::string>> expand_rules(const CompiledShapes& compiled, rdf::Dataset& data,
                                              const Options& options,
                                              graph::ShapesBlankNodes& blank_nodes,
                                              MatchAllowance& matching, OutputBound& output);

}  // namespace engine::execute
