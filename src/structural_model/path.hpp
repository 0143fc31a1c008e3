#pragma once

#include <variant>
#include <vector>

#include "structural_model/box.hpp"
#include "structural_model/iri.hpp"

namespace shacl_structural_model {

// A SHACL property path as read from the shapes graph.
struct ShaclPath {
  struct Predicate {
    Iri iri;
    friend bool operator==(const Predicate&, const Predicate&) = default;
  };
  // At least two members, in list order.
  struct Sequence {
    std::vector<ShaclPath> members;
    friend bool operator==(const Sequence&, const Sequence&) = default;
  };
  // At least two members, in list order.
  struct Alternative {
    std::vector<ShaclPath> members;
    friend bool operator==(const Alternative&, const Alternative&) = default;
  };
  struct Inverse {
    Box<ShaclPath> path;
    friend bool operator==(const Inverse&, const Inverse&) = default;
  };
  struct ZeroOrMore {
    Box<ShaclPath> path;
    friend bool operator==(const ZeroOrMore&, const ZeroOrMore&) = default;
  };
  struct OneOrMore {
    Box<ShaclPath> path;
    friend bool operator==(const OneOrMore&, const OneOrMore&) = default;
  };
  struct ZeroOrOne {
    Box<ShaclPath> path;
    friend bool operator==(const ZeroOrOne&, const ZeroOrOne&) = default;
  };

  std::variant<Predicate, Sequence, Alternative, Inverse, ZeroOrMore, OneOrMore, ZeroOrOne> form;

  friend bool operator==(const ShaclPath&, const ShaclPath&) = default;
};

}  // namespace shacl_structural_model
