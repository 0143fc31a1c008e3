#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/path/path.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace engine {

// A path with its predicates resolved to the ids of one dataset, so that walking it from many
// focus nodes costs index range scans only. Walks read the default graph. Closures are computed
// frontier by frontier, so their depth in the data never becomes depth of the call stack. The
// dataset must outlive the bound path and stay unchanged while it is used.
class BoundPath {
 public:
  BoundPath(const Path& path, const rdf::Dataset& dataset);

  // The value nodes of a focus node of the dataset, sorted by N-Triples text.
  std::vector<rdf::TermId> value_ids(rdf::TermId focus) const;
  // The same into a caller's vector, which is cleared first; a single predicate, the most common
  // path, is one range scan with no set in between.
  void value_ids_into(rdf::TermId focus, std::vector<rdf::TermId>& out) const;

  // Whether the path is one predicate, and the predicate's id when the dataset holds it.
  bool is_predicate() const { return steps_[0].kind == Kind::Predicate; }
  std::optional<rdf::TermId> predicate() const {
    return steps_[0].predicate_known ? std::optional(steps_[0].predicate) : std::nullopt;
  }
  // The same for any term; one the dataset does not hold reaches only itself, and that only
  // through a path that matches the empty walk.
  std::vector<rdf::Term> values(rdf::TermView focus) const;

 private:
  using IdSet = rdf::HashSet<rdf::TermId>;
  // In the order of the alternatives of Path::Form, so a form's index is its kind.
  enum class Kind : std::uint8_t {
    Predicate,
    Sequence,
    Alternative,
    Inverse,
    ZeroOrMore,
    OneOrMore,
    ZeroOrOne
  };
  struct Step {
    Kind kind;
    bool predicate_known = false;  // false: the dataset does not hold the predicate
    rdf::TermId predicate = 0;
    std::uint32_t first_child = 0;  // into children_
    std::uint32_t child_count = 0;
  };

  std::uint32_t add_step(const Path& path);
  void reserve_children(std::uint32_t step, const std::vector<Path>& members);
  using Ids = std::span<const rdf::TermId>;  // distinct ids

  void walk_ids(std::uint32_t step, Ids from, bool inverse, IdSet& out) const;
  void walk_predicate(const Step& step, Ids from, bool inverse, IdSet& out) const;
  void walk_sequence(const Step& step, Ids from, bool inverse, IdSet& out) const;
  void walk_closure(const Step& step, Ids from, bool inverse, IdSet& out) const;
  std::uint32_t child(const Step& step, std::uint32_t i) const {
    return children_[step.first_child + i];
  }

  const rdf::Dataset& dataset_;
  std::vector<Step> steps_;  // steps_[0] is the whole path
  std::vector<std::uint32_t> children_;
  bool nullable_;
};

}  // namespace engine
