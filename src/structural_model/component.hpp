/*
 * Declares the constraint components of a SHACL shape as one variant of small payload structs.
 * Each struct has a defaulted equality, so whole components compare field by field. Four tag
 * templates supply the payload shapes that several components share, while patterns, flags and
 * language ranges are kept as plain strings.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rdf/box.hpp"
#include "rdf/term.hpp"
#include "structural_model/custom_component.hpp"
#include "structural_model/expression.hpp"
#include "structural_model/iri.hpp"
#include "structural_model/node_kind.hpp"
#include "structural_model/path.hpp"
#include "structural_model/sparql.hpp"

namespace shacl_structural_model {

// Payload shapes that several components share; the tag keeps each component a type of its own.
template <typename Tag>
struct IriParameter {
  // The Tag is never used inside. It only makes each instance, such as Class and Datatype, a
  // distinct type, so std::get and std::holds_alternative can select it although the fields are
  // the same.
  Iri iri;
  friend bool operator==(const IriParameter&, const IriParameter&) = default;
};
template <typename Tag>
struct TermParameter {
  rdf::Term value;
  friend bool operator==(const TermParameter&, const TermParameter&) = default;
};
template <typename Tag>
struct PathParameter {
  ShaclPath path;
  friend bool operator==(const PathParameter&, const PathParameter&) = default;
};
template <typename Tag>
struct ShapeList {
  // Kept in the order read, and the defaulted == compares element by element, so the order counts
  // for equality.
  std::vector<rdf::Term> shapes;
  friend bool operator==(const ShapeList&, const ShapeList&) = default;
};

// One constraint component of a shape as read. Counts, lengths and shape references stay terms;
// their interpretation belongs to the lowering.
struct Component {
  using Class = IriParameter<struct ClassTag>;
  using Datatype = IriParameter<struct DatatypeTag>;
  struct NodeKind {
    shacl_structural_model::NodeKind kind;
    friend bool operator==(const NodeKind&, const NodeKind&) = default;
  };
  using MinCount = TermParameter<struct MinCountTag>;
  using MaxCount = TermParameter<struct MaxCountTag>;
  using MinExclusive = TermParameter<struct MinExclusiveTag>;
  using MinInclusive = TermParameter<struct MinInclusiveTag>;
  using MaxExclusive = TermParameter<struct MaxExclusiveTag>;
  using MaxInclusive = TermParameter<struct MaxInclusiveTag>;
  using MinLength = TermParameter<struct MinLengthTag>;
  using MaxLength = TermParameter<struct MaxLengthTag>;
  struct Pattern {
    std::string pattern;
    // Under the defaulted ==, absent flags differ from present empty flags.
    std::optional<std::string> flags;
    friend bool operator==(const Pattern&, const Pattern&) = default;
  };
  struct LanguageIn {
    std::vector<std::string> ranges;
    friend bool operator==(const LanguageIn&, const LanguageIn&) = default;
  };
  struct UniqueLang {
    bool unique = true;
    friend bool operator==(const UniqueLang&, const UniqueLang&) = default;
  };
  using Equals = PathParameter<struct EqualsTag>;
  using Disjoint = PathParameter<struct DisjointTag>;
  using LessThan = PathParameter<struct LessThanTag>;
  using LessThanOrEquals = PathParameter<struct LessThanOrEqualsTag>;
  using And = ShapeList<struct AndTag>;
  using Or = ShapeList<struct OrTag>;
  using Not = TermParameter<struct NotTag>;
  using Xone = ShapeList<struct XoneTag>;
  using Node = TermParameter<struct NodeTag>;
  struct QualifiedValueShape {
    rdf::Term shape;
    // Either bound may be absent.
    std::optional<rdf::Term> min;
    std::optional<rdf::Term> max;
    bool disjoint = false;
    friend bool operator==(const QualifiedValueShape&, const QualifiedValueShape&) = default;
  };
  using HasValue = TermParameter<struct HasValueTag>;
  struct In {
    std::vector<rdf::Term> members;
    friend bool operator==(const In&, const In&) = default;
  };
  struct Closed {
    std::vector<Iri> ignored;
    // ignored lists the IRIs the constraint passes over; closed defaults to false.
    bool closed = false;
    friend bool operator==(const Closed&, const Closed&) = default;
  };
  struct Sparql {
    rdf::Box<SparqlConstraint> constraint;
    friend bool operator==(const Sparql&, const Sparql&) = default;
  };
  struct Expression {
    rdf::Box<ExpressionConstraint> constraint;
    friend bool operator==(const Expression&, const Expression&) = default;
  };
  struct Custom {
    CustomConstraint constraint;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  // Class is the first alternative, so a default-constructed Component holds a Class with a
  // default Iri.
  std::variant<Class, Datatype, NodeKind, MinCount, MaxCount, MinExclusive, MinInclusive,
               MaxExclusive, MaxInclusive, MinLength, MaxLength, Pattern, LanguageIn, UniqueLang,
               Equals, Disjoint, LessThan, LessThanOrEquals, And, Or, Not, Xone, Node,
               QualifiedValueShape, HasValue, In, Closed, Sparql, Expression, Custom>
      value;

  // Two components are equal only when they hold the same alternative with equal payloads.
  friend bool operator==(const Component&, const Component&) = default;
};

}  // namespace shacl_structural_model
