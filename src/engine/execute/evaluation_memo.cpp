#include "engine/execute/evaluation_memo.hpp"

#include <algorithm>
#include <limits>

namespace engine {

bool EvaluationMemo::replay(const Key& key, std::vector<Violation>& out,
                            Evaluation& evaluation) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  const Entry& entry = found->second;
  // An outcome is reused where every evaluation below it would pass the depth tests too, of the
  // count and of the stack; elsewhere the shape is evaluated again and meets the limit with its
  // own path in the error. The stack an evaluation takes below its shape's depth test is the same
  // wherever the shape is evaluated: the same functions run below it.
  const Evaluation::Reach below{entry.steps, entry.stack};
  if (!evaluation.passes_below(below)) return false;
  if (entry.results != kNoResults) {
    const std::vector<Violation>& results = results_[entry.results - 1];
    out.insert(out.end(), results.begin(), results.end());
  }
  evaluation.reached(below);
  return true;
}

void EvaluationMemo::remember(const Key& key, Evaluation::Reach below,
                              std::span<const Violation> results) {
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  if (below.steps > kMost || below.stack > kMost) return;
  // Most evaluations conform: they cost an entry and no list.
  std::uint32_t stored = kNoResults;
  if (!results.empty()) {
    results_.emplace_back(results.begin(), results.end());
    stored = static_cast<std::uint32_t>(results_.size());
  }
  entries_.insert_or_assign(key, Entry{static_cast<std::uint32_t>(below.steps),
                                       static_cast<std::uint32_t>(below.stack), stored});
}

EvaluationMemo::Key EvaluationMemo::key(std::size_t shape, rdf::TermId focus, std::size_t depth,
                                        bool reaches_recursion) {
  const std::size_t depth_class = reaches_recursion ? std::min<std::size_t>(depth, 3) : 0;
  return Key{static_cast<std::uint32_t>(shape), focus, static_cast<std::uint32_t>(depth_class)};
}

ReusedEvaluation::ReusedEvaluation(const EvaluationMemo& memo, const EvaluationMemo::Key& key,
                                   std::vector<Violation>& out, Evaluation& evaluation)
    : key_(key) {
  reused_ = memo.replay(key, out, evaluation);
  if (reused_) return;
  first_result_ = out.size();
  warnings_ = evaluation.warnings().size();
  start_stack_ = evaluation.checked().stack;
  outer_deepest_ = evaluation.start_reach();
}

void ReusedEvaluation::remember(EvaluationMemo& memo, const std::vector<Violation>& out,
                                Evaluation& evaluation) {
  const Evaluation::Reach below =
      evaluation.reach_since({evaluation.depth(), start_stack_}, outer_deepest_);
  // A warning names the path the evaluation was reached by, so an evaluation that skipped a
  // repetition is not reused.
  if (evaluation.warnings().size() != warnings_) return;
  memo.remember(key_, below, std::span(out).subspan(first_result_));
}

}  // namespace engine
