#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "rdf/dataset.hpp"

namespace engine::inference {

// The triples that the last iteration added, kept sorted by predicate, object and subject so a
// rule atom with a fixed predicate (and object) reads only its own range.
class Delta {
 public:
  // Stored as (predicate, object, subject).
  using Entry = std::array<rdf::TermId, 3>;

  explicit Delta(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::ranges::sort(entries_);
  }

  static Entry entry(rdf::TermId s, rdf::TermId p, rdf::TermId o) { return {p, o, s}; }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // The entries with this predicate and object; kAny leaves a position open.
  std::span<const Entry> range(rdf::TermId predicate, rdf::TermId object) const {
    if (predicate == rdf::kAny) return entries_;
    const auto key_of = [&](rdf::TermId bound) { return Entry{predicate, bound, 0}; };
    const bool with_object = object != rdf::kAny;
    const auto first = std::ranges::lower_bound(entries_, key_of(with_object ? object : 0));
    const auto last = with_object
                          ? std::ranges::lower_bound(entries_, Entry{predicate, object + 1, 0})
                          : std::ranges::lower_bound(entries_, Entry{predicate + 1, 0, 0});
    return {first, last};
  }

  bool touches(rdf::TermId predicate) const {
    return predicate == rdf::kAny ? !empty() : !range(predicate, rdf::kAny).empty();
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace engine::inference
