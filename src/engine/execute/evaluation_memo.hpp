#pragma once

#include <cstddef>
#include <cstdint>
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
  // The key of a reused shape's evaluation for a focus node at a depth of the descent. Below a
  // shape that reaches no recursion the depth cannot matter (Shape::reaches_recursion).
  static Key key(std::size_t shape, rdf::TermId focus, std::size_t depth, bool reaches_recursion);

  // Appends the outcome remembered for `key` to `out` where a fresh evaluation would give it too,
  // and says whether it did. Asked right after the shape's depth test passed
  // (Evaluation::checked).
  bool replay(const Key& key, std::vector<Violation>& out, Evaluation& evaluation) const;
  // `below`: how far below the shape's depth test its evaluation went.
  void remember(const Key& key, Evaluation::Reach below, std::span<const Violation> results);

 private:
  static constexpr std::uint32_t kNoResults = 0;
  // An evaluation that went further than 32 bits can count is not remembered.
  struct Entry {
    std::uint32_t steps;
    std::uint32_t stack;
    std::uint32_t results;  // one more than the index into results_; kNoResults for none
  };

  rdf::HashMap<Key, Entry> entries_;
  std::vector<std::vector<Violation>> results_;
};

// One evaluation of a reused shape as the run's memo sees it: either the outcome remembered for
// it was replayed, or the shape is to be evaluated and its outcome remembered. Made right after
// the shape's depth test passed.
class ReusedEvaluation {
 public:
  ReusedEvaluation(const EvaluationMemo& memo, const EvaluationMemo::Key& key,
                   std::vector<Violation>& out, Evaluation& evaluation);

  bool reused() const { return reused_; }
  // Once the evaluation has succeeded: remembers what it appended to `out`.
  void remember(EvaluationMemo& memo, const std::vector<Violation>& out, Evaluation& evaluation);

 private:
  // Kept small: the frame of every evaluation holds room for one.
  EvaluationMemo::Key key_;
  bool reused_ = false;
  std::size_t first_result_ = 0;
  std::size_t warnings_ = 0;
  std::size_t start_stack_ = 0;
  Evaluation::Reach outer_deepest_;
};

}  // namespace engine
