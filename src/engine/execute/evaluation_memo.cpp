#include "engine/execute/evaluation_memo.hpp"

#include <algorithm>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/run_data.hpp"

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

Result<void> CompiledShapes::evaluate_reused(std::size_t index, rdf::TermId focus, RunData& run,
                                             std::vector<Violation>& out,
                                             Evaluation& evaluation) const {
  const std::size_t depth = evaluation.depth();
  const std::uint32_t depth_class =
      shapes_[index].reaches_recursion ? static_cast<std::uint32_t>(std::min<std::size_t>(depth, 3))
                                       : 0;
  const EvaluationMemo::Key key{static_cast<std::uint32_t>(index), focus, depth_class};
  EvaluationMemo& memo = run.memo();
  // An outcome is reused where every evaluation below it passes the depth limit too; elsewhere
  // the shape is evaluated again and meets the limit with its own path in the error.
  if (const auto remembered = memo.find(key);
      remembered && depth + remembered->height < evaluation.max_depth()) {
    out.insert(out.end(), remembered->results.begin(), remembered->results.end());
    evaluation.reached(depth + remembered->height);
    return {};
  }
  const std::size_t first_result = out.size();
  const std::size_t warnings = evaluation.warnings().size();
  std::size_t height = 0;
  auto evaluated = evaluation.measured(
      height, [&] { return evaluate_shape(index, focus, run, out, evaluation); });
  // A warning names the path the evaluation was reached by, so an evaluation that skipped a
  // repetition is not reused.
  if (evaluated && evaluation.warnings().size() == warnings) {
    memo.remember(key, height, std::span(out).subspan(first_result));
  }
  return evaluated;
}

}  // namespace engine
