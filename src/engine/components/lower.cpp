// Lowering of one application of a SPARQL-based constraint component: one SPARQL constraint per
// combination of its parameter values.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/component.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/structural/sparql_declarations.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

namespace engine::components {

namespace model = shacl_structural_model;

namespace {

// Each combination becomes a prepared query, and the combinations multiply: a few hundred values
// on three parameters would ask for millions. The bound keeps what one application costs within
// a small factor of the values written for it, far above what a real shapes graph applies.
constexpr std::size_t kMaxCombinations = 10'000;

// The values one parameter contributes to the combinations.
struct BoundParameter {
  const std::string* variable;
  const std::vector<rdf::Term>* values;
};

// The parameters that take part in the combinations, in order, after the checks of each: an
// optional parameter without values binds nothing.
Result<std::vector<BoundParameter>> bound_parameters(const std::string& component,
                                                     const std::vector<Parameter>& parameters,
                                                     const model::CustomConstraint& application) {
  // A component may declare any number of parameters, so their values are found by path through
  // a map rather than by a scan for each; the first entry of a path is the one that counts.
  rdf::HashMap<std::string_view, const model::ParameterValues*> by_path;
  by_path.reserve(application.values.size());
  for (const model::ParameterValues& values : application.values) {
    by_path.try_emplace(values.path.str(), &values);
  }
  std::vector<BoundParameter> bound;
  std::size_t combinations = 1;
  for (const Parameter& parameter : parameters) {
    const std::string& path = parameter.parameter.path.str();
    const auto found = by_path.find(path);
    if (found == by_path.end()) return fail(Error::invalid("Missing parameter binding " + path));
    const std::vector<rdf::Term>& values = found->second->values;
    if (values.empty()) {
      if (parameter.parameter.optional) continue;
      return fail(Error::invalid("Active constraint component requires its parameter values"));
    }
    if (values.size() > kMaxCombinations / combinations) {
      return fail(Error::invalid("Too many parameter value combinations for <" + component +
                                 ">: more than " + std::to_string(kMaxCombinations)));
    }
    combinations *= values.size();
    bound.push_back({&parameter.variable, &values});
  }
  return bound;
}

// The cartesian product of the parameters' values, the first parameter varying slowest. Each
// combination is built once, from a counter over the parameters' values.
std::vector<sparql::Bindings> parameter_bindings(std::span<const BoundParameter> parameters) {
  std::size_t combinations = 1;
  for (const BoundParameter& parameter : parameters) combinations *= parameter.values->size();
  std::vector<sparql::Bindings> bindings;
  bindings.reserve(combinations);
  std::vector<std::size_t> positions(parameters.size(), 0);
  for (std::size_t made = 0; made < combinations; ++made) {
    sparql::Bindings& binding = bindings.emplace_back();
    binding.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      binding.emplace_back(query::Variable{*parameters[i].variable},
                           (*parameters[i].values)[positions[i]]);
    }
    for (std::size_t i = parameters.size(); i-- > 0;) {
      if (++positions[i] < parameters[i].values->size()) break;
      positions[i] = 0;
    }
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
  auto bound = VB_TRY(bound_parameters(iri, parameters, application));
  std::vector<sparql::Bindings> bindings = parameter_bindings(bound);
  auto chosen = VB_TRY(choose_validator(*this, path != nullptr));
  auto validator = VB_TRY(structural::validator(shapes, chosen.node, chosen.ask));
  auto deactivated = VB_TRY(graph::boolean(shapes, chosen.node, "deactivated"));
  std::vector<Constraint> constraints;
  constraints.reserve(bindings.size());
  for (sparql::Bindings& binding : bindings) {
    auto lowered = VB_TRY(sparql::lower_validator(shapes, validator, path, std::move(binding),
                                                  deactivated, iri, namespaces));
    constraints.push_back(Constraint{
        Constraint::Sparql{std::make_shared<const sparql::SparqlConstraint>(std::move(lowered))}});
  }
  return constraints;
}

}  // namespace engine::components
