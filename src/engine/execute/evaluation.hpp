#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/output_bound.hpp"
#include "rdf/stack_guard.hpp"

namespace engine {

struct Shape;

// One step of a descent: the shape it left from and the component it left through. Its target
// is the shape of the next step, or the shape being evaluated for the last one.
struct EvaluationStep {
  std::string_view component;  // a constraint component's local name
  std::size_t shape;
};

// Set by a batch evaluation of a shape for the qualified-value-shape test of that shape's
// top-level evaluations: whether any focus node of the batch has value nodes.
struct BatchHint {
  std::size_t shape;
  std::size_t depth;
  bool has_values;
};

// The state of one validation or rule expansion, passed by reference down the recursion: the
// descent path, the recursion warnings, the batch hint and the depth limit. The warnings count
// against the call's output bound.
class Evaluation {
 public:
  Evaluation(std::uint64_t max_depth, OutputBound& output);

  std::size_t depth() const { return steps_.size(); }
  const std::vector<std::string>& warnings() const { return warnings_; }
  std::vector<std::string>& warnings() { return warnings_; }
  const std::optional<BatchHint>& batch() const { return batch_; }
  // Whether the batch hint is meant for an evaluation of this shape at the current depth.
  bool batch_applies_to(std::size_t shape) const {
    return batch_ && batch_->shape == shape && batch_->depth == steps_.size();
  }

  // A point of the descent as the depth test sees it, or a distance below one: the steps on the
  // path and the bytes of stack in use.
  struct Reach {
    std::size_t steps = 0;
    std::size_t stack = 0;
  };

  // Fails with "Validation path too deep!" when the descent has reached the depth limit, or when
  // the calling thread's stack has: the limit may be any count, and the stack is what a host
  // thread really has. Fails with the output bound's error once a warning did not fit in it.
  Result<void> check_depth(std::span<const Shape> shapes) {
    const std::size_t stack = stack_in_use();
    if (steps_.size() >= depth_limit_ || stack > stack_budget_) return too_deep(shapes);
    checked_stack_ = stack;
    deepest_ = {std::max(deepest_.steps, steps_.size()), std::max(deepest_.stack, stack)};
    return {};
  }

  // Where the depth test of the shape being evaluated passed, until it descends.
  Reach checked() const { return {steps_.size(), checked_stack_}; }
  // Whether the depth tests of an evaluation from checked() that reaches `below` further down
  // would all pass.
  bool passes_below(Reach below) const {
    return steps_.size() + below.steps < depth_limit_ &&
           checked_stack_ + below.stack <= stack_budget_;
  }
  // How far below `start` (a checked() point) the shapes evaluated since start_reach() lay:
  // start_reach() begins the count and returns what reach_since() needs to end it.
  Reach start_reach() { return std::exchange(deepest_, checked()); }
  Reach reach_since(Reach start, Reach outer) {
    const Reach below{deepest_.steps - start.steps, deepest_.stack - start.stack};
    deepest_ = {std::max(outer.steps, deepest_.steps), std::max(outer.stack, deepest_.stack)};
    return below;
  }
  // Counts an evaluation reused in place of evaluating shapes down to `below` under checked().
  void reached(Reach below) {
    deepest_ = {std::max(deepest_.steps, steps_.size() + below.steps),
                std::max(deepest_.stack, checked_stack_ + below.stack)};
  }

  // Whether the descent from `from` through `component` to `to` repeats one already on the path,
  // and must be skipped; records a warning when it does. A warning that would take the output
  // past its bound is not recorded: the evaluation then fails at the next shape it evaluates, and
  // `bound_kept` fails after it.
  bool skip_recursive(std::size_t from, std::string_view component, std::size_t to,
                      std::span<const Shape> shapes);
  // Fails with the output bound's error when a warning did not fit in it.
  Result<void> bound_kept() const;

  std::string describe_path(std::span<const Shape> shapes,
                            std::optional<EvaluationStep> extra = std::nullopt) const;

  // Runs a sub-evaluation one step down: the step is on the path and the batch hint is cleared
  // while it runs, and both are restored whatever it returns.
  template <typename Body>
  Result<void> descend(EvaluationStep step, Body&& body) {
    steps_.push_back(step);
    std::optional<BatchHint> saved = batch_;
    batch_.reset();
    Result<void> result = body();
    batch_ = saved;
    if (!steps_.empty()) steps_.pop_back();
    return result;
  }

  // Runs `body` with the batch hint set to `hint`, restoring the previous hint afterwards.
  template <typename Body>
  Result<void> with_batch(std::optional<BatchHint> hint, Body&& body) {
    std::optional<BatchHint> saved = batch_;
    batch_ = hint;
    Result<void> result = body();
    batch_ = saved;
    return result;
  }

 private:
  Result<void> too_deep(std::span<const Shape> shapes) const;

  std::vector<EvaluationStep> steps_;
  std::vector<std::string> warnings_;
  OutputBound& output_;
  std::optional<Error> bound_error_;  // why a warning was left out
  std::optional<BatchHint> batch_;
  std::size_t checked_stack_ = 0;  // the stack in use where the last depth test passed
  Reach deepest_;                  // the most steps and stack in use when a shape was evaluated
  // The depth at which check_depth fails: the limit, or zero once a warning did not fit in the
  // output bound, so that the test every shape evaluation makes anyway ends the evaluation.
  std::uint64_t depth_limit_;
  // The stack the descent has taken below its entry (stacks grow downwards).
  std::size_t stack_in_use() const {
    return entry_ - reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }

  // The stack below the frame that began the evaluation, and how much of it the descent may use:
  // what the thread has left there, rounded down to a coarse step. The same input on the same
  // thread then stops at the same depth although the caller's own frames may take a little more
  // or less stack from one call to the next, as an interpreter's do once it has warmed up.
  std::uintptr_t entry_;
  std::size_t stack_budget_;
};

}  // namespace engine
