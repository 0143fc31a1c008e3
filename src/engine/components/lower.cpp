// Lowering of one application of a SPARQL-based constraint component: one SPARQL constraint per
// combination of its parameter values.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/components/component.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/structural/sparql_declarations.hpp"

namespace engine::components {

namespace model = shacl_structural_model;

namespace {

// Each combination becomes a prepared query, and the combinations multiply: a few hundred values
// on three parameters would ask for millions. The bound keeps what one application costs within
// a small factor of the values written for it, far above what a real shapes graph applies.
constexpr std::size_t kMaxCombinations = 10'000;

// The cartesian product of the parameters' values, the first parameter varying slowest. An
// optional parameter without values binds nothing.
Result<std::vector<sparql::Bindings>> parameter_bindings(
    const std::string& component, const std::vector<Parameter>& parameters,
    const model::CustomConstraint& application) {
  std::vector<sparql::Bindings> bindings(1);
  for (const Parameter& parameter : parameters) {
    const std::string& path = parameter.parameter.path.str();
    const auto same_path = [&](const model::ParameterValues& v) { return v.path.str() == path; };
    const auto found = std::ranges::find_if(application.values, same_path);
    if (found == application.values.end()) {
      return fail(Error::invalid("Missing parameter binding " + path));
    }
    if (found->values.empty()) {
      if (parameter.parameter.optional) continue;
      return fail(Error::invalid("Active constraint component requires its parameter values"));
    }
    if (found->values.size() > kMaxCombinations / bindings.size()) {
      return fail(Error::invalid("Too many parameter value combinations for <" + component +
                                 ">: more than " + std::to_string(kMaxCombinations)));
    }
    std::vector<sparql::Bindings> product;
    product.reserve(bindings.size() * found->values.size());
    for (const sparql::Bindings& binding : bindings) {
      for (const rdf::Term& value : found->values) {
        sparql::Bindings& extended = product.emplace_back(binding);
        extended.emplace_back(query::Variable{parameter.variable}, value);
      }
    }
    bindings = std::move(product);
  }
  return bindings;
}

struct ChosenValidator {
  rdf::Term node;
  bool ask;
};

// A property shape takes the property validator, a node shape the node validator; either falls
// back to the generic ASK validator, never to the other's.
Result<ChosenValidator> choose_validator(const Component& component, bool is_property) {
  const std::optional<rdf::Term>& specific =
      is_property ? component.property_validator : component.node_validator;
  if (specific) return ChosenValidator{*specific, false};
  if (component.validator) return ChosenValidator{*component.validator, true};
  return fail(Error::unsupported("No applicable validator for <" + component.iri + ">"));
}

}  // namespace

Result<std::vector<Constraint>> Component::lower(const rdf::Dataset& shapes,
                                                 model::CustomConstraint application,
                                                 const Path* path,
                                                 sparql::NamespacePairs namespaces) const {
  auto bindings = parameter_bindings(iri, parameters, application);
  if (!bindings) return fail(std::move(bindings.error()));
  auto chosen = choose_validator(*this, path != nullptr);
  if (!chosen) return fail(std::move(chosen.error()));
  auto validator = structural::validator(shapes, chosen->node, chosen->ask);
  if (!validator) return fail(std::move(validator.error()));
  auto deactivated = graph::boolean(shapes, chosen->node, "deactivated");
  if (!deactivated) return fail(std::move(deactivated.error()));
  std::vector<Constraint> constraints;
  constraints.reserve(bindings->size());
  for (sparql::Bindings& binding : *bindings) {
    auto lowered = sparql::lower_validator(shapes, *validator, path, std::move(binding),
                                           *deactivated, iri, namespaces);
    if (!lowered) return fail(std::move(lowered.error()));
    constraints.push_back(Constraint{
        Constraint::Sparql{std::make_shared<const sparql::SparqlConstraint>(std::move(*lowered))}});
  }
  return constraints;
}

}  // namespace engine::components
