#pragma once

#include <string>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/display/display.hpp"
#include "engine/error.hpp"
#include "engine/execute/violation.hpp"

namespace engine::execute {

// The message of a result whose shape gives none, by its constraint component, naming the
// parameters of the source shape as the shapes graph states them. `focus` is the focus node's
// text in the report. Fails when a term it names would not fit in the output bound.
Result<std::string> default_message(const CompiledShapes& compiled, const Violation& violation,
                                    const std::string& focus, const Display& display);

}  // namespace engine::execute
