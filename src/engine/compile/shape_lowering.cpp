/*
 * Lowers a structural shape as read from the graph into an engine Shape. Node and property shapes
 * are reduced to their shared fields, a property shape also giving its path; then targets,
 * components, sh:property references, rules, order and severity are lowered in turn, the first
 * failure ending the shape. References to other shapes resolve through the context's index, which
 * must already hold every shape node. Components are dispatched by kind: SPARQL constraints, node
 * expressions and custom components have their own lowering, and every other kind goes to the core
 * lowering.
 */
#include "engine/compile/shape_lowering.hpp"

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "engine/graph/lookups.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

namespace model = shacl_structural_model;

namespace {

// The fields node and property shapes share, taken out of either.
struct Common {
  rdf::Term node;
  std::vector<model::Target> targets;
  std::vector<model::Component> components;
  std::vector<rdf::Term> properties;
  model::Severity severity;
  std::vector<rdf::Term> messages;
  std::vector<model::ShaclRule> rules;
  std::optional<rdf::Term> order;
  bool deactivated;
};

template <typename S>
Common common(S& shape) {
  // Every field except deactivated is moved out, so the structural shape must not be read again
  // after this.
  return Common{std::move(shape.id),         std::move(shape.targets),  std::move(shape.components),
                std::move(shape.properties), std::move(shape.severity), std::move(shape.messages),
                std::move(shape.rules),      std::move(shape.order),    shape.deactivated};
}

std::string severity_iri(const model::Severity& severity) {
  return std::visit(
      [](const auto& value) -> std::string {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, model::Severity::Violation>) {
          return graph::iri(rdf::vocab::kSh, "Violation");
        } else if constexpr (std::is_same_v<Value, model::Severity::Warning>) {
          return graph::iri(rdf::vocab::kSh, "Warning");
        } else if constexpr (std::is_same_v<Value, model::Severity::Info>) {
          return graph::iri(rdf::vocab::kSh, "Info");
        } else {
          // Any severity other than the three predefined ones keeps its own IRI.
          return value.iri.str();
        }
      },
      severity.value);
}

// Appends the constraints one structural component lowers to: none, one, or one per binding of a
// custom component's parameters.
Result<void> lower_component(model::Component component, const Common& shape, const Path* path,
                             const LoweringContext& context, std::vector<Constraint>& out) {
  // The lowered SPARQL constraint is held through a shared pointer to const, so copies of the
  // Constraint share one instance.
  if (auto* sparql = std::get_if<model::Component::Sparql>(&component.value)) {
    auto lowered = VB_TRY(
        sparql::lower(context.shapes, std::move(*sparql->constraint), path, context.namespaces));
    out.push_back(Constraint{
        Constraint::Sparql{std::make_shared<const sparql::SparqlConstraint>(std::move(lowered))}});
    return {};
  }
  if (auto* expression = std::get_if<model::Component::Expression>(&component.value)) {
    // The expression node is copied before the expression is moved into the lowering, which
    // consumes it.
    rdf::Term node = expression->constraint->expression.node;
    NodeExpression lowered =
        VB_TRY(NodeExpression::lower(std::move(expression->constraint->expression), context.index));
    out.push_back(Constraint{Constraint::Expression{std::move(node), std::move(lowered),
                                                    std::move(expression->constraint->messages)}});
    return {};
  }
  if (auto* custom = std::get_if<model::Component::Custom>(&component.value)) {
    const std::string& iri = custom->constraint.component.str();
    const components::Component* declared = nullptr;
    // A linear search by IRI; the first declared component with that IRI is used.
    for (const components::Component& candidate : context.components) {
      if (candidate.iri == iri) {
        declared = &candidate;
        break;
      }
    }
    // A custom component whose IRI was never discovered fails the shape.
    if (!declared) return fail(Error::invalid("Unknown constraint component " + iri));
    auto lowered = VB_TRY(
        declared->lower(context.shapes, std::move(custom->constraint), path, context.namespaces));
    for (Constraint& constraint : lowered) out.push_back(std::move(constraint));
    return {};
  }
  // path != nullptr tells the core lowering whether this is a property shape; it may yield no
  // constraint, and then nothing is appended.
  auto lowered = VB_TRY(constraints::lower_one(context.shapes, shape.node, path != nullptr,
                                               context.index, std::move(component)));
  if (lowered) out.push_back(std::move(*lowered));
  return {};
}

}  // namespace

Result<Shape> lower_shape(structural::StructuralShape read, const LoweringContext& context) {
  Shape shape;
  Common common_fields;
  if (auto* property = std::get_if<model::PropertyShape>(&read)) {
    shape.path = Path::from(std::move(property->path));
    shape.path_term = std::move(property->path_term);
    common_fields = common(*property);
  } else {
    common_fields = common(std::get<model::NodeShape>(read));
  }
  // Null for node shapes; the component lowerings receive the path through this pointer.
  const Path* path = shape.path ? &*shape.path : nullptr;

  for (model::Target& target : common_fields.targets) {
    shape.targets.push_back(
        VB_TRY(lower_target(context.shapes, std::move(target), context.namespaces)));
  }
  // Core and SPARQL components give at most one constraint each; only custom ones may give more.
  shape.constraints.reserve(common_fields.components.size());
  // Components are lowered in the order read, so constraints keep that order.
  for (model::Component& component : common_fields.components) {
    VB_TRY(lower_component(std::move(component), common_fields, path, context, shape.constraints));
  }
  // sh:property values must be shape nodes in the index; any other term fails the shape.
  for (const rdf::Term& property : common_fields.properties) {
    auto found = context.index.find(property);
    if (found == context.index.end()) return fail(Error::invalid("Unknown property shape"));
    shape.properties.push_back(found->second);
  }
  for (model::ShaclRule& rule : common_fields.rules) {
    shape.rules.push_back(
        VB_TRY(lower_rule(context.shapes, std::move(rule), context.index, context.namespaces)));
  }
  // Sorting runs once all rules are lowered, by order and then by rule node text.
  sort_rules(shape.rules);
  // The shape's own sh:order; an invalid value names the shape node in the message.
  shape.order = VB_TRY(order(common_fields.order, common_fields.node));
  shape.severity = severity_iri(common_fields.severity);
  shape.messages = std::move(common_fields.messages);
  shape.deactivated = common_fields.deactivated;
  // The node is moved last because the order lowering above still reads it for its message.
  shape.node = std::move(common_fields.node);
  return shape;
}

}  // namespace engine::compile
