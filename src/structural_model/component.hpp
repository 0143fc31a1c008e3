#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rdf/term.hpp"
#include "structural_model/box.hpp"
#include "structural_model/custom_component.hpp"
#include "structural_model/expression.hpp"
#include "structural_model/iri.hpp"
#include "structural_model/node_kind.hpp"
#include "structural_model/path.hpp"
#include "structural_model/sparql.hpp"

namespace shacl_structural_model {

// One constraint component of a shape as read. Counts, lengths and shape references stay terms;
// their interpretation belongs to the lowering.
struct Component {
  struct Class {
    Iri iri;
    friend bool operator==(const Class&, const Class&) = default;
  };
  struct Datatype {
    Iri iri;
    friend bool operator==(const Datatype&, const Datatype&) = default;
  };
  struct NodeKind {
    shacl_structural_model::NodeKind kind;
    friend bool operator==(const NodeKind&, const NodeKind&) = default;
  };
  struct MinCount {
    rdf::Term value;
    friend bool operator==(const MinCount&, const MinCount&) = default;
  };
  struct MaxCount {
    rdf::Term value;
    friend bool operator==(const MaxCount&, const MaxCount&) = default;
  };
  struct MinExclusive {
    rdf::Term value;
    friend bool operator==(const MinExclusive&, const MinExclusive&) = default;
  };
  struct MinInclusive {
    rdf::Term value;
    friend bool operator==(const MinInclusive&, const MinInclusive&) = default;
  };
  struct MaxExclusive {
    rdf::Term value;
    friend bool operator==(const MaxExclusive&, const MaxExclusive&) = default;
  };
  struct MaxInclusive {
    rdf::Term value;
    friend bool operator==(const MaxInclusive&, const MaxInclusive&) = default;
  };
  struct MinLength {
    rdf::Term value;
    friend bool operator==(const MinLength&, const MinLength&) = default;
  };
  struct MaxLength {
    rdf::Term value;
    friend bool operator==(const MaxLength&, const MaxLength&) = default;
  };
  struct Pattern {
    std::string pattern;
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
  struct Equals {
    ShaclPath path;
    friend bool operator==(const Equals&, const Equals&) = default;
  };
  struct Disjoint {
    ShaclPath path;
    friend bool operator==(const Disjoint&, const Disjoint&) = default;
  };
  struct LessThan {
    ShaclPath path;
    friend bool operator==(const LessThan&, const LessThan&) = default;
  };
  struct LessThanOrEquals {
    ShaclPath path;
    friend bool operator==(const LessThanOrEquals&, const LessThanOrEquals&) = default;
  };
  struct And {
    std::vector<rdf::Term> shapes;
    friend bool operator==(const And&, const And&) = default;
  };
  struct Or {
    std::vector<rdf::Term> shapes;
    friend bool operator==(const Or&, const Or&) = default;
  };
  struct Not {
    rdf::Term shape;
    friend bool operator==(const Not&, const Not&) = default;
  };
  struct Xone {
    std::vector<rdf::Term> shapes;
    friend bool operator==(const Xone&, const Xone&) = default;
  };
  struct Node {
    rdf::Term shape;
    friend bool operator==(const Node&, const Node&) = default;
  };
  struct QualifiedValueShape {
    rdf::Term shape;
    std::optional<rdf::Term> min;
    std::optional<rdf::Term> max;
    bool disjoint = false;
    friend bool operator==(const QualifiedValueShape&, const QualifiedValueShape&) = default;
  };
  struct HasValue {
    rdf::Term value;
    friend bool operator==(const HasValue&, const HasValue&) = default;
  };
  struct In {
    std::vector<rdf::Term> members;
    friend bool operator==(const In&, const In&) = default;
  };
  struct Closed {
    std::vector<Iri> ignored;
    bool closed = false;
    friend bool operator==(const Closed&, const Closed&) = default;
  };
  struct Sparql {
    Box<SparqlConstraint> constraint;
    friend bool operator==(const Sparql&, const Sparql&) = default;
  };
  struct Expression {
    Box<ExpressionConstraint> constraint;
    friend bool operator==(const Expression&, const Expression&) = default;
  };
  struct Custom {
    CustomConstraint constraint;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  std::variant<Class, Datatype, NodeKind, MinCount, MaxCount, MinExclusive, MinInclusive,
               MaxExclusive, MaxInclusive, MinLength, MaxLength, Pattern, LanguageIn, UniqueLang,
               Equals, Disjoint, LessThan, LessThanOrEquals, And, Or, Not, Xone, Node,
               QualifiedValueShape, HasValue, In, Closed, Sparql, Expression, Custom>
      value;

  friend bool operator==(const Component&, const Component&) = default;
};

}  // namespace shacl_structural_model
