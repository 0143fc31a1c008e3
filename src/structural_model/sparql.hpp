#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rdf/term.hpp"
#include "structural_model/iri.hpp"

namespace shacl_structural_model {

struct SparqlQuery {
  // The sh:select, sh:ask or sh:construct value as it stands; its datatype is checked when the
  // query is compiled.
  rdf::Term text;
  // The sh:prefixes values of the node that carries the query.
  std::vector<rdf::Term> prefixes;
  friend bool operator==(const SparqlQuery&, const SparqlQuery&) = default;
};

struct SparqlSelectOrAsk {
  struct Select {
    SparqlQuery query;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct Ask {
    SparqlQuery query;
    friend bool operator==(const Ask&, const Ask&) = default;
  };
  std::variant<Select, Ask> value;
  friend bool operator==(const SparqlSelectOrAsk&, const SparqlSelectOrAsk&) = default;
};

// Declared for completeness of the model; no reader creates one.
struct ResultAnnotation {
  rdf::Term node;
  Iri path;
  std::optional<rdf::Term> value;
  std::vector<rdf::Term> values;
  friend bool operator==(const ResultAnnotation&, const ResultAnnotation&) = default;
};

struct SparqlValidator {
  rdf::Term node;
  SparqlSelectOrAsk query;
  std::vector<rdf::Term> messages;
  std::vector<ResultAnnotation> result_annotations;
  friend bool operator==(const SparqlValidator&, const SparqlValidator&) = default;
};

struct SparqlConstraint {
  rdf::Term node;  // the sh:sparql value
  SparqlQuery select;
  std::vector<rdf::Term> messages;
  std::vector<ResultAnnotation> result_annotations;
  bool deactivated = false;
  friend bool operator==(const SparqlConstraint&, const SparqlConstraint&) = default;
};

// The terms are kept as read; their literal form is checked where the prefixes are rendered.
struct PrefixDeclaration {
  rdf::Term node;  // the sh:declare value
  rdf::Term prefix;
  rdf::Term namespace_iri;
  friend bool operator==(const PrefixDeclaration&, const PrefixDeclaration&) = default;
};

}  // namespace shacl_structural_model
