#pragma once

#include <span>

#include "rdf/dataset.hpp"

namespace query {

// The quads matching a pattern in any of several graphs, each triple once even when several of
// the graphs hold it (the merge of FROM graphs).
class MatchCursor {
 public:
  MatchCursor() = default;
  MatchCursor(const rdf::Dataset& dataset, rdf::QuadPattern pattern,
              std::span<const rdf::TermId> graphs)
      : dataset_(&dataset), pattern_(pattern), graphs_(graphs) {
    if (!graphs_.empty()) open(0);
  }

  bool next(rdf::QuadIds& quad) {
    while (index_ < graphs_.size()) {
      while (cursor_.next(quad)) {
        if (!in_earlier_graph(quad)) return true;
      }
      if (++index_ < graphs_.size()) open(index_);
    }
    return false;
  }

 private:
  void open(std::size_t index) {
    index_ = index;
    pattern_.g = graphs_[index];
    cursor_ = dataset_->match(pattern_);
  }
  bool in_earlier_graph(const rdf::QuadIds& quad) const {
    for (std::size_t earlier = 0; earlier < index_; ++earlier) {
      if (dataset_->contains({quad.s, quad.p, quad.o, graphs_[earlier]})) return true;
    }
    return false;
  }

  const rdf::Dataset* dataset_ = nullptr;
  rdf::QuadPattern pattern_;
  std::span<const rdf::TermId> graphs_;
  std::size_t index_ = 0;
  rdf::QuadCursor cursor_;
};

}  // namespace query
