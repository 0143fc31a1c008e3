#pragma once

#include <vector>

#include "structural_model/iri.hpp"
#include "structural_model/parameter.hpp"

namespace shacl_structural_model {

// A SPARQL-based constraint component applied to a shape, one entry per declared parameter in
// the component's parameter order.
struct CustomConstraint {
  Iri component;
  std::vector<ParameterValues> values;

  friend bool operator==(const CustomConstraint&, const CustomConstraint&) = default;
};

}  // namespace shacl_structural_model
