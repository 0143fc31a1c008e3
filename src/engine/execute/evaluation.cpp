#include "engine/execute/evaluation.hpp"

#include "engine/compile/compiled_shapes.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine {

namespace {

constexpr std::string_view kRecursionReference = "https://www.w3.org/TR/shacl/#shapes-recursion";

void append_step(std::string& out, std::span<const Shape> shapes, const EvaluationStep& step) {
  if (!out.empty()) out += " -> ";
  rdf::write_term(out, shapes[step.shape].node);
  out += " -> ";
  out += step.component;
}

// A descent that leaves a shape through sh:node and comes back through sh:property (or the
// other way round) is the normal shape of nested data, so it is given more room before a
// repetition counts.
std::size_t repetition_threshold(std::string_view last, std::string_view next) {
  const bool node_then_property =
      last == "PropertyConstraintComponent" && next == "NodeConstraintComponent";
  const bool property_then_node =
      last == "NodeConstraintComponent" && next == "PropertyConstraintComponent";
  return node_then_property || property_then_node ? 6 : 3;
}

}  // namespace

Result<void> Evaluation::check_depth(std::span<const Shape> shapes) {
  if (steps_.size() >= max_depth_ || stack_.exhausted()) {
    return fail(Error::runtime("Validation path too deep!\n" + describe_path(shapes)));
  }
  deepest_ = std::max(deepest_, steps_.size());
  return {};
}

bool Evaluation::skip_recursive(std::size_t from, std::string_view component, std::size_t to,
                                std::span<const Shape> shapes) {
  const std::size_t n = steps_.size();
  if (n == 0) return false;
  if (n + 1 < repetition_threshold(steps_.back().component, component)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const EvaluationStep& step = steps_[i];
    const std::size_t target = i + 1 < n ? steps_[i + 1].shape : from;
    if (step.shape != from || step.component != component || target != to) continue;
    warnings_.push_back(
        "Warning, A Recursive Shape was detected executing a recursive "
        "validation sequence " +
        std::to_string(2 * (n + 1)) + " levels deep. Backing out.\n" +
        describe_path(shapes, EvaluationStep{component, from}) + "\nFor reference, see " +
        std::string(kRecursionReference));
    return true;
  }
  return false;
}

std::string Evaluation::describe_path(std::span<const Shape> shapes,
                                      std::optional<EvaluationStep> extra) const {
  std::string out;
  for (const EvaluationStep& step : steps_) append_step(out, shapes, step);
  if (extra) append_step(out, shapes, *extra);
  return out;
}

}  // namespace engine
