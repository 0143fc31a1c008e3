#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rdf/box.hpp"
#include "rdf/term.hpp"
#include "structural_model/iri.hpp"
#include "structural_model/parameter.hpp"
#include "structural_model/sparql.hpp"

namespace shacl_structural_model {

struct SparqlTarget {
  rdf::Term node;  // the sh:target value
  SparqlQuery select;
  std::optional<SparqlQuery> ask;  // no reader sets it

  friend bool operator==(const SparqlTarget&, const SparqlTarget&) = default;
};

struct CustomTarget {
  rdf::Term node;         // the sh:target value
  rdf::Term target_type;  // the node of its SPARQL-based target type
  // One entry per declared parameter of the type, in the parameter reader's order.
  std::vector<ParameterValues> values;

  friend bool operator==(const CustomTarget&, const CustomTarget&) = default;
};

// Read when a custom target is compiled; never stored in a shape.
struct SparqlTargetType {
  rdf::Term node;
  std::vector<Parameter> parameters;
  SparqlQuery select;
  std::optional<SparqlQuery> ask;         // never set
  std::vector<rdf::Term> reserved_terms;  // never filled

  friend bool operator==(const SparqlTargetType&, const SparqlTargetType&) = default;
};

struct Target {
  struct Node {
    rdf::Term node;
    friend bool operator==(const Node&, const Node&) = default;
  };
  struct Class {
    Iri iri;
    friend bool operator==(const Class&, const Class&) = default;
  };
  struct SubjectsOf {
    Iri iri;
    friend bool operator==(const SubjectsOf&, const SubjectsOf&) = default;
  };
  struct ObjectsOf {
    Iri iri;
    friend bool operator==(const ObjectsOf&, const ObjectsOf&) = default;
  };
  // The shape itself, when it is also a class.
  struct ImplicitClass {
    rdf::Term shape;
    friend bool operator==(const ImplicitClass&, const ImplicitClass&) = default;
  };
  struct Sparql {
    rdf::Box<SparqlTarget> target;
    friend bool operator==(const Sparql&, const Sparql&) = default;
  };
  struct Custom {
    CustomTarget target;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  std::variant<Node, Class, SubjectsOf, ObjectsOf, ImplicitClass, Sparql, Custom> value;

  friend bool operator==(const Target&, const Target&) = default;
};

}  // namespace shacl_structural_model
