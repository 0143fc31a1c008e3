/*
 * Reads sh:parameter declarations from a graph into the structural model, lowers them into
 * call-order parameters each tied to a query variable, and widens a query's projection so those
 * variables are visible. read_parameters feeds lower_parameters; project_bindings is applied to
 * the query separately.
 */
#include "engine/functions/parameters.hpp"

#include <algorithm>
#include <optional>

#include "engine/functions/parameter_order.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/sparql/projection.hpp"
#include "engine/structural/value_checks.hpp"
#include "query/parser.hpp"
#include "rdf/try.hpp"

namespace engine::functions {

namespace model = shacl_structural_model;

namespace {

Result<model::Parameter> read_parameter(const rdf::Dataset& graph, rdf::Term node) {
  // sh:path, sh:optional and sh:order each allow at most one value; a second value is an error
  // from graph::one.
  auto path = VB_TRY(graph::one(graph, node, "path"));
  if (!path) return fail(Error::invalid("SHACL parameter requires sh:path"));
  auto iri = VB_TRY(structural::iri_value(std::move(*path), "Parameter path"));
  // An absent sh:optional reads as false, so a parameter is required unless declared otherwise.
  auto optional = VB_TRY(graph::boolean(graph, node, "optional"));
  auto order = VB_TRY(graph::one(graph, node, "order"));
  model::Parameter parameter{.node = node,
                             .path = std::move(iri),
                             .order = std::move(order),
                             .names = graph::values(graph, node, "name"),
                             .descriptions = graph::values(graph, node, "description"),
                             .constraints = {},
                             .optional = optional};
  return parameter;
}

Result<query::Variable> variable_of(const model::Iri& path) {
  // Fails when the local name of the path cannot serve as a variable name.
  auto variable = query::make_variable(variable_name(path.str()));
  if (!variable) return fail(Error::invalid("The variable name is invalid"));
  return std::move(*variable);
}

Result<std::optional<ParameterOrder>> order_of(const std::optional<rdf::Term>& order) {
  if (!order) return std::nullopt;
  // Only the literal's lexical form is parsed; its datatype is not consulted here.
  if (!order->is_literal()) return fail(Error::invalid("Parameter order must be numeric"));
  auto parsed = VB_TRY(ParameterOrder::parse(order->value()));
  return parsed;
}

// Pairs a lowered parameter with its parsed order so both move together through the sort.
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
  // A declaration that fails to read fails the whole list; no partial result is returned.
  for (rdf::Term& declaration : graph::values(graph, node, "parameter")) {
    auto parameter = VB_TRY(read_parameter(graph, std::move(declaration)));
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

Result<std::vector<Parameter>> lower_parameters(std::vector<model::Parameter> parameters) {
  std::vector<Ordered> ordered;
  ordered.reserve(parameters.size());
  for (model::Parameter& parameter : parameters) {
    auto variable = VB_TRY(variable_of(parameter.path));
    auto order = VB_TRY(order_of(parameter.order));
    ordered.push_back(
        {std::move(order), {std::move(parameter.path), std::move(variable), parameter.optional}});
  }
  // If even one parameter lacks sh:order, every order is ignored and all parameters are sorted by
  // variable name.
  const bool all_ordered =
      std::ranges::all_of(ordered, [](const Ordered& o) { return o.order.has_value(); });
  if (all_ordered) {
    // Stable, so orders that compare equal, such as "1" and "1.0", keep the graph's listing order;
    // orders 2 and 1.0 put the 1.0 parameter first.
    std::ranges::stable_sort(ordered, {},
                             [](const Ordered& o) -> const ParameterOrder& { return *o.order; });
  } else {
    // Names compare as byte strings, so "B" sorts before "a"; equal names keep their listing
    // order.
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
  // An existing projection only gains variables through append_missing; the variables it already
  // projects stay in their order.
  if (auto* projection = std::get_if<query::Project>(&node.value)) {
    sparql::append_missing(projection->variables, variables);
    return;
  }
  // Otherwise the node becomes a projection over the variables its pattern has in scope, with the
  // given variables passed through append_missing after them.
  std::vector<query::Variable> projected = query::in_scope_variables(node);
  sparql::append_missing(projected, variables);
  node.value = query::Project{std::move(node), std::move(projected)};
}

}  // namespace engine::functions
