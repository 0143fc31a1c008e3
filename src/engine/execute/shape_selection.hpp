#pragma once

#include <vector>

#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine {

// The shapes a run walks after the caller's use_shapes setting: every shape when it names none.
// The names are hashed once, since a caller may name every shape of a large shapes graph.
class ShapeSelection {
 public:
  explicit ShapeSelection(const std::vector<rdf::Term>& use_shapes)
      : named_(use_shapes.begin(), use_shapes.end()) {}

  bool walks(const rdf::Term& shape) const { return named_.empty() || named_.contains(shape); }

 private:
  rdf::HashSet<rdf::Term> named_;
};

}  // namespace engine
