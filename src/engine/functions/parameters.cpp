#include "engine/functions/parameters.hpp"

#include <algorithm>
#include <optional>

#include "engine/functions/parameter_order.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/sparql/projection.hpp"
#include "engine/structural/value_checks.hpp"
#include "query/parser.hpp"

namespace engine::functions {

namespace model = shacl_structural_model;

namespace {

Result<model::Parameter> read_parameter(const rdf::Dataset& graph, rdf::Term node) {
  auto path = graph::one(graph, node, "path");
  if (!path) return fail(std::move(path.error()));
  if (!*path) return fail(Error::invalid("SHACL parameter requires sh:path"));
  auto iri = structural::iri_value(std::move(**path), "Parameter path");
  if (!iri) return fail(std::move(iri.error()));
  auto optional = graph::boolean(graph, node, "optional");
  if (!optional) return fail(std::move(optional.error()));
  auto order = graph::one(graph, node, "order");
  if (!order) return fail(std::move(order.error()));
  model::Parameter parameter{.node = node,
                             .path = std::move(*iri),
                             .order = std::move(*order),
                             .names = graph::values(graph, node, "name"),
                             .descriptions = graph::values(graph, node, "description"),
                             .constraints = {},
                             .optional = *optional};
  return parameter;
}

Result<query::Variable> variable_of(const model::Iri& path) {
  auto variable = query::make_variable(variable_name(path.str()));
  if (!variable) return fail(Error::invalid("The variable name is invalid"));
  return std::move(*variable);
}

Result<std::optional<ParameterOrder>> order_of(const std::optional<rdf::Term>& order) {
  if (!order) return std::nullopt;
  if (!order->is_literal()) return fail(Error::invalid("Parameter order must be numeric"));
  auto parsed = ParameterOrder::parse(order->value());
  if (!parsed) return fail(std::move(parsed.error()));
  return std::move(*parsed);
}

struct Ordered {
  std::optional<ParameterOrder> order;
  Parameter parameter;
};

}  // namespace

std::string_view variable_name(std::string_view path) {
  const std::size_t separator = path.find_last_of("#/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

Result<std::vector<model::Parameter>> read_parameters(const rdf::Dataset& graph,
                                                      rdf::TermView node) {
  std::vector<model::Parameter> parameters;
  for (rdf::Term& declaration : graph::values(graph, node, "parameter")) {
    auto parameter = read_parameter(graph, std::move(declaration));
    if (!parameter) return fail(std::move(parameter.error()));
    parameters.push_back(std::move(*parameter));
  }
  return parameters;
}

Result<std::vector<Parameter>> lower_parameters(std::vector<model::Parameter> parameters) {
  std::vector<Ordered> ordered;
  ordered.reserve(parameters.size());
  for (model::Parameter& parameter : parameters) {
    auto variable = variable_of(parameter.path);
    if (!variable) return fail(std::move(variable.error()));
    auto order = order_of(parameter.order);
    if (!order) return fail(std::move(order.error()));
    ordered.push_back(
        {std::move(*order), {std::move(parameter.path), std::move(*variable), parameter.optional}});
  }
  const bool all_ordered =
      std::ranges::all_of(ordered, [](const Ordered& o) { return o.order.has_value(); });
  if (all_ordered) {
    std::ranges::stable_sort(ordered, {},
                             [](const Ordered& o) -> const ParameterOrder& { return *o.order; });
  } else {
    std::ranges::stable_sort(ordered, {}, [](const Ordered& o) -> const std::string& {
      return o.parameter.variable.name;
    });
  }
  std::vector<Parameter> lowered;
  lowered.reserve(ordered.size());
  for (Ordered& o : ordered) lowered.push_back(std::move(o.parameter));
  return lowered;
}

void project_bindings(query::Query& query, std::span<const query::Variable> variables) {
  query::GraphPattern& node = sparql::under_solution_modifiers(query.pattern, true);
  if (auto* projection = std::get_if<query::Project>(&node.value)) {
    sparql::append_missing(projection->variables, variables);
    return;
  }
  std::vector<query::Variable> projected = query::in_scope_variables(node);
  sparql::append_missing(projected, variables);
  node.value = query::Project{std::move(node), std::move(projected)};
}

}  // namespace engine::functions
