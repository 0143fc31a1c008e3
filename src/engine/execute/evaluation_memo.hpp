#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/execute/evaluation.hpp"
#include "engine/execute/violation.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term_dictionary.hpp"

namespace engine {

// What the evaluations of reused shapes (Shape::reused) gave in one run over one state of the
// data, by shape, focus node and depth class.
class EvaluationMemo {
 public:
  struct Key {
    std::uint32_t shape;
    rdf::TermId focus;
    std::uint32_t depth_class;
    friend bool operator==(const Key&, const Key&) = default;
    template <typename H>
    friend H AbslHashValue(H h, const Key& key) {
      return H::combine(std::move(h), key.shape, key.focus, key.depth_class);
    }
  };
  struct Remembered {
    std::size_t height;  // how many steps below the shape its evaluation descended
    std::span<const Violation> results;
  };

  // The key of a reused shape's evaluation for a focus node at a depth of the descent. Below a
  // shape that reaches no recursion the depth cannot matter (Shape::reaches_recursion).
  static Key key(std::size_t shape, rdf::TermId focus, std::size_t depth, bool reaches_recursion);

  std::optional<Remembered> find(const Key& key) const;
  void remember(const Key& key, std::size_t height, std::span<const Violation> results);

 private:
  static constexpr std::uint32_t kNoResults = 0;
  struct Entry {
    std::size_t height;
    std::uint32_t results;  // one more than the index into results_; kNoResults for none
  };

  rdf::HashMap<Key, Entry> entries_;
  std::vector<std::vector<Violation>> results_;
};

// One evaluation of a reused shape as the run's memo sees it: either the outcome remembered for
// it was appended to the results, or the shape is to be evaluated and its outcome remembered.
class ReusedEvaluation {
 public:
  ReusedEvaluation(EvaluationMemo& memo, const EvaluationMemo::Key& key,
                   std::vector<Violation>& out, Evaluation& evaluation);

  bool reused() const { return reused_; }
  // Once the evaluation has succeeded: remembers what it appended to `out`.
  void remember(const std::vector<Violation>& out, Evaluation& evaluation);

 private:
  EvaluationMemo& memo_;
  EvaluationMemo::Key key_;
  std::size_t first_result_ = 0;
  std::size_t warnings_ = 0;
  std::size_t outer_deepest_ = 0;
  bool reused_ = false;
};

}  // namespace engine
