// Discovery of the SPARQL-based constraint components a shapes graph declares.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/components/component.hpp"
#include "engine/functions/parameters.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/structural/value_checks.hpp"
#include "query/parser.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::components {

namespace model = shacl_structural_model;

namespace {

// The components of SHACL itself: typed sh:ConstraintComponent in a shapes graph that copies
// the SHACL vocabulary, they must not be read as declarations of the graph's own.
constexpr std::array<std::string_view, 33> kCoreComponentNames = {
    "AndConstraintComponent",
    "ClassConstraintComponent",
    "ClosedConstraintComponent",
    "DatatypeConstraintComponent",
    "DisjointConstraintComponent",
    "EqualsConstraintComponent",
    "ExpressionConstraintComponent",
    "HasValueConstraintComponent",
    "InConstraintComponent",
    "LanguageInConstraintComponent",
    "LessThanConstraintComponent",
    "LessThanOrEqualsConstraintComponent",
    "MaxCountConstraintComponent",
    "MaxExclusiveConstraintComponent",
    "MaxInclusiveConstraintComponent",
    "MaxLengthConstraintComponent",
    "MinCountConstraintComponent",
    "MinExclusiveConstraintComponent",
    "MinInclusiveConstraintComponent",
    "MinLengthConstraintComponent",
    "NodeConstraintComponent",
    "NodeKindConstraintComponent",
    "NotConstraintComponent",
    "OrConstraintComponent",
    "PatternConstraintComponent",
    "PropertyConstraintComponent",
    "QualifiedMaxCountConstraintComponent",
    "QualifiedMinCountConstraintComponent",
    "QualifiedValueShapeConstraintComponent",
    "SPARQLConstraintComponent",
    "UniqueLangConstraintComponent",
    "XoneConstraintComponent",
    "sourceConstraintComponent",
};

// Variables that the validators' queries bind themselves.
constexpr std::array<std::string_view, 6> kReservedVariables = {
    "this", "path", "PATH", "value", "shapesGraph", "currentShape"};

// Core components are recognised by their exact local name under the SHACL namespace; any other
// IRI, or a blank node, is read as a declaration of the graph's own.
bool is_core_component(const rdf::Term& node) {
  if (!node.is_iri() || !node.value().starts_with(rdf::vocab::kSh)) return false;
  const std::string_view local_name = std::string_view(node.value()).substr(rdf::vocab::kSh.size());
  return std::ranges::find(kCoreComponentNames, local_name) != kCoreComponentNames.end();
}

// One sh:parameter declaration; `used` holds the variable names of the earlier parameters.
Result<Parameter> read_parameter(const rdf::Dataset& shapes, const rdf::Term& node,
                                 rdf::HashSet<std::string>& used) {
  // An error from the lookup propagates; a declaration with no sh:path is refused here.
  auto path = VB_TRY(graph::one(shapes, node, "path"));
  if (!path) return fail(Error::invalid("Parameter needs sh:path"));
  auto text = VB_TRY(constraints::named(*path, "Parameter sh:path"));
  // The variable name is derived from the path text and must also form a valid SPARQL variable, or
  // the parser's message is reported.
  auto variable = query::make_variable(functions::variable_name(text));
  if (!variable) return fail(Error::invalid("Invalid parameter name: " + variable.error().message));
  std::string& name = variable->name;
  // Reserved names are tested first and never enter used; the insert both tests and records the
  // name, so a later parameter deriving the same name fails.
  if (std::ranges::find(kReservedVariables, name) != kReservedVariables.end() ||
      !used.insert(name).second) {
    return fail(Error::invalid("Invalid or duplicate parameter name " + name));
  }
  // The path term is moved only after its text has been read above.
  auto iri = VB_TRY(structural::iri_value(std::move(*path), "Parameter path"));
  auto optional = VB_TRY(graph::boolean(shapes, node, "optional"));
  // Order, names, descriptions and constraints are left empty; only node, path and optional are
  // filled from the declaration.
  model::Parameter parameter{.node = node,
                             .path = std::move(iri),
                             .order = std::nullopt,
                             .names = {},
                             .descriptions = {},
                             .constraints = {},
                             .optional = optional};
  return Parameter{std::move(parameter), std::move(name)};
}

Result<std::vector<Parameter>> read_parameters(const rdf::Dataset& shapes, const rdf::Term& node) {
  std::vector<Parameter> parameters;
  // used is shared by all of the component's declarations, so a duplicate name is caught across
  // them.
  rdf::HashSet<std::string> used;
  for (const rdf::Term& declaration : graph::values(shapes, node, "parameter")) {
    auto parameter = VB_TRY(read_parameter(shapes, declaration, used));
    parameters.push_back(std::move(parameter));
  }
  // A component whose parameters are all optional is refused, and so is one declaring none, since
  // any_of over an empty list is false.
  const bool any_required =
      std::ranges::any_of(parameters, [](const Parameter& p) { return !p.parameter.optional; });
  if (!any_required) {
    return fail(Error::invalid("Constraint component needs a required parameter"));
  }
  return parameters;
}

Result<Component> read_component(const rdf::Dataset& shapes, const rdf::Term& node) {
  auto parameters = VB_TRY(read_parameters(shapes, node));
  Component component;
  component.parameters = std::move(parameters);
  // Each validator predicate is paired with its slot; the loop fills the slot and appends present
  // values, so validators is ordered node, property, generic.
  const std::pair<std::string_view, std::optional<rdf::Term>*> validators[] = {
      {"nodeValidator", &component.node_validator},
      {"propertyValidator", &component.property_validator},
      {"validator", &component.validator},
  };
  for (const auto& [local_name, slot] : validators) {
    // An error from the lookup aborts the component.
    auto value = VB_TRY(graph::one(shapes, node, local_name));
    *slot = std::move(value);
    if (*slot) component.validators.push_back(**slot);
  }
  // The component node must be named; because this is read last, parameter and validator errors
  // are reported before a naming error.
  auto iri = VB_TRY(constraints::named(node, "Constraint component"));
  component.iri = std::move(iri);
  return component;
}

}  // namespace

Result<std::vector<Component>> Component::discover(const rdf::Dataset& shapes) {
  const rdf::Term component_class =
      rdf::Term::iri(graph::iri(rdf::vocab::kSh, "ConstraintComponent"));
  std::vector<Component> components;
  // Components come out in the order the instance lookup yields them; the first declaration that
  // fails aborts discovery for all of them.
  for (const rdf::Term& node : graph::instances(shapes, component_class)) {
    // Without this skip, read_component would run on SHACL's own components and demand parameters
    // of them.
    if (is_core_component(node)) continue;
    auto component = VB_TRY(read_component(shapes, node));
    components.push_back(std::move(component));
  }
  return components;
}

}  // namespace engine::components
