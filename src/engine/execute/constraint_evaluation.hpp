#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/error.hpp"
#include "engine/execute/evaluation.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/execute/violation.hpp"
#include "rdf/term_dictionary.hpp"

namespace engine::execute {

// Evaluates one shape of the run's compiled shapes for one focus node, appending a Violation per
// failed test.
Result<void> evaluate_inner(std::size_t shape, rdf::TermId focus, RunData& run,
                            std::vector<Violation>& out, Evaluation& evaluation);

// Evaluates one shape for each focus node in order, with the batch hint set for them: for a shape
// with a qualified value shape and two or more focus nodes.
Result<void> evaluate_batch(std::size_t shape, std::span<const rdf::TermId> focus, RunData& run,
                            std::vector<Violation>& out, Evaluation& evaluation);

}  // namespace engine::execute
