/*
 * Lowers a shape's target, as read from the shapes graph, into one of the executable Target forms.
 * Node, class, subjects-of and objects-of targets map directly, and an implicit class target
 * becomes a class target on the shape node. A SPARQL target is prepared as a SELECT with no
 * bindings. A custom target goes through its target type: the type's parameters are lowered and
 * matched against the target's values, the type's SELECT is parsed and adjusted to the bound
 * variable names, and the query is shared together with its bindings.
 */
#include <utility>
#include <variant>

#include "engine/compile/target.hpp"
#include "engine/functions/parameters.hpp"
#include "engine/structural/rule_reader.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace engine::compile {

namespace model = shacl_structural_model;

namespace {

std::string angle_bracketed(const model::Iri& iri) {
  return "<" + iri.str() + ">";
}

// The (variable, value) pairs a custom target binds, in the order of the type's parameters.
Result<sparql::Bindings> custom_bindings(const model::CustomTarget& target,
                                         const std::vector<functions::Parameter>& parameters) {
  // Walks the type's parameters rather than the target's values, so the bindings follow parameter
  // order and values on undeclared paths are ignored; the first values entry with a matching path
  // wins.
  sparql::Bindings bindings;
  for (const functions::Parameter& parameter : parameters) {
    const model::ParameterValues* found = nullptr;
    for (const model::ParameterValues& values : target.values) {
      if (values.path.str() == parameter.path.str()) {
        found = &values;
        break;
      }
    }
    // A parameter with no values entry at all fails even when it is optional; an entry holding no
    // values is accepted for an optional parameter.
    if (!found) {
      return fail(Error::invalid("Missing target parameter " + angle_bracketed(parameter.path)));
    }
    const std::size_t count = found->values.size();
    // At most one value is allowed: two values fail, and zero fails unless the parameter is
    // optional, in which case no binding is added.
    if (count > 1 || (count == 0 && !parameter.optional)) {
      return fail(Error::invalid("Target " + rdf::to_ntriples(target.node) +
                                 " requires one value for " + angle_bracketed(parameter.path)));
    }
    if (count == 1) bindings.emplace_back(parameter.variable, found->values.front());
  }
  return bindings;
}

Result<Target> custom_target(const rdf::Dataset& shapes, const model::CustomTarget& target,
                             sparql::NamespacePairs namespaces) {
  auto type = VB_TRY(structural::target_type(shapes, target.target_type));
  const auto parameters = VB_TRY(functions::lower_parameters(std::move(type.parameters)));
  sparql::Bindings bindings = VB_TRY(custom_bindings(target, parameters));
  query::Query parsed = VB_TRY(parse_query(shapes, type.select, QueryKind::Select, namespaces));
  // Only the variable names, in binding order, go to the query adjustment; the values travel
  // beside the query in the Target.
  std::vector<query::Variable> bound;
  bound.reserve(bindings.size());
  for (const auto& [variable, value] : bindings) bound.push_back(variable);
  functions::project_bindings(parsed, bound);
  // The query is held through a shared_ptr to const, so copies of the Target share one immutable
  // query.
  return Target{
      Target::Sparql{std::make_shared<const NativeQuery>(std::move(parsed)), std::move(bindings)}};
}

}  // namespace

Result<Target> lower_target(const rdf::Dataset& shapes, model::Target target,
                            sparql::NamespacePairs namespaces) {
  using Lowered = Result<Target>;
  // Each alternative is matched at compile time; the final branch takes whatever remains and hands
  // it to custom_target.
  return std::visit(
      [&](auto& form) -> Lowered {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, model::Target::Node>) {
          return Target{Target::Node{std::move(form.node)}};
        } else if constexpr (std::is_same_v<Form, model::Target::Class>) {
          // Class, subjects-of and objects-of IRIs are turned into named terms, while the node
          // target keeps its term as read.
          return Target{Target::Class{structural::named_iri(form.iri)}};
        } else if constexpr (std::is_same_v<Form, model::Target::SubjectsOf>) {
          return Target{Target::SubjectsOf{structural::named_iri(form.iri)}};
        } else if constexpr (std::is_same_v<Form, model::Target::ObjectsOf>) {
          return Target{Target::ObjectsOf{structural::named_iri(form.iri)}};
        } else if constexpr (std::is_same_v<Form, model::Target::ImplicitClass>) {
          return Target{Target::Class{std::move(form.shape)}};
        } else if constexpr (std::is_same_v<Form, model::Target::Sparql>) {
          // A failure to prepare the SELECT is returned from the visitor and becomes the result of
          // lower_target.
          NativeQuery prepared =
              VB_TRY(query(shapes, form.target->select, QueryKind::Select, namespaces));
          return Target{
              Target::Sparql{std::make_shared<const NativeQuery>(std::move(prepared)), {}}};
        } else {
          return custom_target(shapes, form.target, namespaces);
        }
      },
      target.value);
}

}  // namespace engine::compile
