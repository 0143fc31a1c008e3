#pragma once

#include <vector>

namespace engine {
struct Shape;
}

namespace engine::compile {

// Marks the shapes whose evaluations a run remembers and reuses (Shape::reused), and those whose
// evaluation can meet a recursive shape (Shape::reaches_recursion).
//
// A shape reached through several references (sh:and ( X X ), sh:node X beside sh:or ( X ), a
// lattice of such levels) would otherwise be evaluated for a focus node once per path that
// reaches it, and paths multiply with every level. Its evaluation is reused when its outcome
// cannot depend on how it was reached:
// - it lies on no cycle of references, so no shape above it on the descent can be met again
//   below it, and only repetitions within its own evaluation can be skipped; those are seen
//   the same from every depth of three steps or more (see Shape::reaches_recursion);
// - no evaluation below it runs a query or node expression that may give another answer when it
//   is run again (RAND, BNODE, NOW, extension functions, SHACL functions).
// The run adds the rest: what an evaluation left in the warnings, the depth limit, and the batch
// hint (execute/evaluation_memo).
void mark_reused_evaluations(std::vector<Shape>& shapes);

}  // namespace engine::compile
