#include "engine/execute/evaluation_memo.hpp"

#include <algorithm>

namespace engine {

std::optional<EvaluationMemo::Remembered> EvaluationMemo::find(const Key& key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  const Entry& entry = found->second;
  if (entry.results == kNoResults) return Remembered{entry.height, {}};
  return Remembered{entry.height, results_[entry.results - 1]};
}

void EvaluationMemo::remember(const Key& key, std::size_t height,
                              std::span<const Violation> results) {
  // Most evaluations conform: they cost an entry and no list.
  std::uint32_t stored = kNoResults;
  if (!results.empty()) {
    results_.emplace_back(results.begin(), results.end());
    stored = static_cast<std::uint32_t>(results_.size());
  }
  entries_.insert_or_assign(key, Entry{height, stored});
}

EvaluationMemo::Key EvaluationMemo::key(std::size_t shape, rdf::TermId focus, std::size_t depth,
                                        bool reaches_recursion) {
  const std::size_t depth_class = reaches_recursion ? std::min<std::size_t>(depth, 3) : 0;
  return Key{static_cast<std::uint32_t>(shape), focus, static_cast<std::uint32_t>(depth_class)};
}

ReusedEvaluation::ReusedEvaluation(EvaluationMemo& memo, const EvaluationMemo::Key& key,
                                   std::vector<Violation>& out, Evaluation& evaluation)
    : memo_(memo), key_(key) {
  const std::size_t depth = evaluation.depth();
  // An outcome is reused where every evaluation below it passes the depth limit too; elsewhere
  // the shape is evaluated again and meets the limit with its own path in the error.
  if (const auto remembered = memo.find(key);
      remembered && depth + remembered->height < evaluation.max_depth()) {
    out.insert(out.end(), remembered->results.begin(), remembered->results.end());
    evaluation.reached(depth + remembered->height);
    reused_ = true;
    return;
  }
  first_result_ = out.size();
  warnings_ = evaluation.warnings().size();
  outer_deepest_ = evaluation.start_height();
}

void ReusedEvaluation::remember(const std::vector<Violation>& out, Evaluation& evaluation) {
  const std::size_t height = evaluation.height_since(outer_deepest_);
  // A warning names the path the evaluation was reached by, so an evaluation that skipped a
  // repetition is not reused.
  if (evaluation.warnings().size() != warnings_) return;
  memo_.remember(key_, height, std::span(out).subspan(first_result_));
}

}  // namespace engine
