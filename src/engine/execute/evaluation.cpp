#include "engine/execute/evaluation.hpp"

#include <algorithm>
#include <bit>

#include "engine/compile/compiled_shapes.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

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

// The budget is rounded down to a multiple of this much, or of an eighth of the room when that is
// larger: a caller's frames moving by a few hundred bytes rarely cross a step.
constexpr std::size_t kStackStep = 16 * 1024;

}  // namespace

Evaluation::Evaluation(std::uint64_t max_depth, OutputBound& output)
    : output_(output),
      depth_limit_(max_depth),
      entry_(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))) {
  const std::size_t room = rdf::StackGuard().remaining();
  const std::size_t step = std::bit_floor(std::max(room / 8, kStackStep));
  stack_budget_ = room / step * step;
}

Result<void> Evaluation::too_deep(std::span<const Shape> shapes) const {
  VB_TRY(bound_kept());
  return fail(Error::runtime("Validation path too deep!\n" + describe_path(shapes)));
}

Result<void> Evaluation::bound_kept() const {
  if (bound_error_) return fail(*bound_error_);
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
    if (bound_error_) return true;
    std::string warning =
        "Warning, A Recursive Shape was detected executing a recursive "
        "validation sequence " +
        std::to_string(2 * (n + 1)) + " levels deep. Backing out.\n" +
        describe_path(shapes, EvaluationStep{component, from}) + "\nFor reference, see " +
        std::string(kRecursionReference);
    if (auto counted = output_.add_text(warning.size()); !counted) {
      bound_error_ = std::move(counted).error();
      depth_limit_ = 0;
      return true;
    }
    warnings_.push_back(std::move(warning));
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
