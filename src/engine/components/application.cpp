// Whether a shape applies a declared constraint component, and with which parameter values.
#include <optional>
#include <utility>
#include <vector>

#include "engine/components/component.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/try.hpp"

namespace engine::components {

namespace model = shacl_structural_model;

Result<std::optional<model::CustomConstraint>> Component::read_application(
    const rdf::Dataset& shapes, rdf::TermView shape) const {
  std::vector<model::ParameterValues> values;
  values.reserve(parameters.size());
  for (const Parameter& declared : parameters) {
    const model::Parameter& parameter = declared.parameter;
    std::vector<rdf::Term> found = graph::objects(shapes, shape, parameter.path.str());
    // A shape that lacks a required parameter simply does not use the component.
    if (found.empty() && !parameter.optional) return std::nullopt;
    values.push_back({parameter.path, std::move(found)});
  }
  auto component = VB_TRY(structural::iri_value(rdf::Term::iri(iri), "Constraint component"));
  return model::CustomConstraint{std::move(component), std::move(values)};
}

}  // namespace engine::components
