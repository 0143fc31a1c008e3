#pragma once

#include <optional>
#include <vector>

#include "rdf/term.hpp"
#include "structural_model/iri.hpp"

namespace shacl_structural_model {

struct Component;

// One sh:parameter declaration.
struct Parameter {
  rdf::Term node;
  Iri path;
  std::optional<rdf::Term> order;
  std::vector<rdf::Term> names;
  std::vector<rdf::Term> descriptions;
  // No reader fills it.
  std::vector<Component> constraints;
  bool optional = false;

  friend bool operator==(const Parameter&, const Parameter&) = default;
};

// The values found under one parameter's path on the node that applies the parameter.
struct ParameterValues {
  Iri path;
  std::vector<rdf::Term> values;

  friend bool operator==(const ParameterValues&, const ParameterValues&) = default;
};

}  // namespace shacl_structural_model
