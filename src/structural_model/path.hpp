/*
 * Represents a SHACL property path as a recursive variant. A path is a predicate IRI, a sequence
 * or alternative of member paths, or one wrapped path under inverse, zero-or-more, one-or-more or
 * zero-or-one. Members and Boxed are instantiated with distinct tag types. This keeps Sequence and
 * Alternative, and the four wrapping forms, separate variant alternatives despite identical
 * layouts.
 */
#pragma once

#include <variant>
#include <vector>

#include "rdf/box.hpp"
#include "structural_model/iri.hpp"

namespace shacl_structural_model {

// A SHACL property path as read from the shapes graph.
struct ShaclPath {
  struct Predicate {
    Iri iri;
    friend bool operator==(const Predicate&, const Predicate&) = default;
  };
  // Two or more members in list order.
  template <typename Tag>
  struct Members {
    std::vector<ShaclPath> members;
    friend bool operator==(const Members&, const Members&) = default;
  };
  template <typename Tag>
  struct Boxed {
    rdf::Box<ShaclPath> path;
    friend bool operator==(const Boxed&, const Boxed&) = default;
  };
  using Sequence = Members<struct SequenceTag>;
  using Alternative = Members<struct AlternativeTag>;
  using Inverse = Boxed<struct InverseTag>;
  using ZeroOrMore = Boxed<struct ZeroOrMoreTag>;
  using OneOrMore = Boxed<struct OneOrMoreTag>;
  using ZeroOrOne = Boxed<struct ZeroOrOneTag>;

  std::variant<Predicate, Sequence, Alternative, Inverse, ZeroOrMore, OneOrMore, ZeroOrOne> form;

  friend bool operator==(const ShaclPath&, const ShaclPath&) = default;
};

}  // namespace shacl_structural_model
