/*
 * Reads one shape node of the shapes dataset into the structural model, as a node shape or, when
 * it has sh:path, as a property shape. read_shape takes the id, path and rdf:type values, checks
 * that the declared kind agrees with the path, and bundles what the readers need into a
 * ShapeContext. read_parts then reads targets, constraint components, property links, rules,
 * messages, severity, order and deactivation, in that order, and the first error stops the whole
 * read. A property shape also needs its path already compiled in the PathCache passed in.
 */
#include "engine/structural/shape_reader.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/constraints/reader.hpp"
#include "engine/expression/node_expression.hpp"
#include "engine/functions/parameters.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/structural/rdf_types.hpp"
#include "engine/structural/rule_reader.hpp"
#include "engine/structural/sparql_declarations.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::structural {

namespace model = shacl_structural_model;

namespace {

constexpr std::string_view kNodeShape = "http://www.w3.org/ns/shacl#NodeShape";
constexpr std::string_view kPropertyShape = "http://www.w3.org/ns/shacl#PropertyShape";
constexpr std::string_view kSparqlTarget = "http://www.w3.org/ns/shacl#SPARQLTarget";
constexpr std::string_view kSparqlTargetType = "http://www.w3.org/ns/shacl#SPARQLTargetType";
constexpr std::string_view kRdfsClass = "http://www.w3.org/2000/01/rdf-schema#Class";
constexpr std::string_view kOwlClass = "http://www.w3.org/2002/07/owl#Class";

std::vector<rdf::Term> types_of(const rdf::Dataset& shapes, rdf::TermView node) {
  return graph::objects(shapes, node, rdf::vocab::kRdfType);
}

// What node and property shapes share, read in the reader's order.
struct ShapeParts {
  std::vector<model::Target> targets;
  std::vector<model::Component> components;
  std::vector<rdf::Term> properties;
  std::vector<model::ShaclRule> rules;
  std::vector<rdf::Term> messages;
  // Set by read_severity, and left as Severity{} when the shape has no sh:severity.
  model::Severity severity;
  std::optional<rdf::Term> order;
  bool deactivated = false;
};

// Everything the reader needs besides the shape itself.
struct ShapeContext {
  // These are references, so a context must not outlive the dataset, the functions or the
  // component list it was built from.
  const rdf::Dataset& shapes;
  rdf::TermView shape;
  // True when the shape has sh:path; the core constraint reader is told this.
  bool is_property;
  // Whether sh:expression is allowed at all.
  bool advanced;
  const Functions& functions;
  std::span<const components::Component> components;
};

// sh:targetClass, sh:targetSubjectsOf or sh:targetObjectsOf: every value an IRI.
template <typename Variant>
Result<void> iri_targets(const ShapeContext& context, std::string_view local_name,
                         std::vector<model::Target>& targets) {
  // The first value that iri_value rejects stops the read with an error.
  for (rdf::Term& value : graph::values(context.shapes, context.shape, local_name)) {
    auto iri = VB_TRY(iri_value(std::move(value), "sh:" + std::string(local_name)));
    targets.push_back({Variant{std::move(iri)}});
  }
  return {};
}

// A target of a SPARQL-based target type: the values it carries for each declared parameter.
Result<model::Target> custom_target(const rdf::Dataset& shapes, rdf::Term node,
                                    rdf::Term target_type) {
  // The target type's declared parameters are read again for each target that uses that type.
  auto parameters = VB_TRY(functions::read_parameters(shapes, target_type));
  std::vector<model::ParameterValues> values;
  values.reserve(parameters.size());
  for (model::Parameter& parameter : parameters) {
    // Each parameter's path IRI is looked up as a predicate on the target node. A parameter with
    // no value still gets an entry, with an empty list.
    std::vector<rdf::Term> found = graph::objects(shapes, node, parameter.path.str());
    values.push_back({std::move(parameter.path), std::move(found)});
  }
  return model::Target{
      model::Target::Custom{{std::move(node), std::move(target_type), std::move(values)}}};
}

// An sh:target value: a SPARQL target, else a target of the first of its types that is a
// SPARQL-based target type.
Result<model::Target> declared_target(const rdf::Dataset& shapes, rdf::Term node) {
  std::vector<rdf::Term> types = types_of(shapes, node);
  // An sh:SPARQLTarget type takes precedence over any custom type the node also has.
  if (has_type(types, kSparqlTarget)) {
    auto select = VB_TRY(structural::select(shapes, node));
    return model::Target{
        model::Target::Sparql{model::SparqlTarget{std::move(node), std::move(select), {}}}};
  }
  for (rdf::Term& type : types) {
    // A type counts when it is itself typed sh:SPARQLTargetType: for a target typed ex:T, where
    // ex:T is such a type, the target takes ex:T's parameters.
    if (has_type(types_of(shapes, type), kSparqlTargetType)) {
      return custom_target(shapes, std::move(node), std::move(type));
    }
  }
  return fail(Error::unsupported("target type on " + rdf::to_ntriples(node)));
}

Result<std::vector<model::Target>> read_targets(const ShapeContext& context,
                                                const std::vector<rdf::Term>& types) {
  std::vector<model::Target> targets;
  // sh:targetNode values are taken as any term, without the IRI check that the other target kinds
  // get.
  for (rdf::Term& node : graph::values(context.shapes, context.shape, "targetNode")) {
    targets.push_back({model::Target::Node{std::move(node)}});
  }
  VB_TRY(iri_targets<model::Target::Class>(context, "targetClass", targets));
  VB_TRY(iri_targets<model::Target::SubjectsOf>(context, "targetSubjectsOf", targets));
  VB_TRY(iri_targets<model::Target::ObjectsOf>(context, "targetObjectsOf", targets));
  // Each sh:target value is read from its own node, and an unsupported one fails the whole shape.
  for (rdf::Term& node : graph::values(context.shapes, context.shape, "target")) {
    auto target = VB_TRY(declared_target(context.shapes, std::move(node)));
    targets.push_back(std::move(target));
  }
  // A shape that is also an rdfs:Class or owl:Class targets itself as a class, after all the
  // explicit targets.
  if (has_type(types, kRdfsClass) || has_type(types, kOwlClass)) {
    targets.push_back({model::Target::ImplicitClass{rdf::Term(context.shape)}});
  }
  return targets;
}

Result<void> expression_components(const ShapeContext& context,
                                   std::vector<model::Component>& components) {
  std::vector<rdf::Term> expressions = graph::values(context.shapes, context.shape, "expression");
  // The check runs before any expression is read, so a single sh:expression without advanced mode
  // fails the shape.
  if (!expressions.empty() && !context.advanced) {
    return fail(Error::unsupported("sh:expression requires advanced=True"));
  }
  for (const rdf::Term& node : expressions) {
    auto expression = VB_TRY(NodeExpression::read(context.shapes, node, context.functions));
    // The expression node's own messages, kept as they stand.
    std::vector<rdf::Term> messages = graph::values(context.shapes, node, "message");
    components.push_back({model::Component::Expression{
        model::ExpressionConstraint{std::move(expression), std::move(messages)}}});
  }
  return {};
}

Result<std::vector<model::Component>> read_components(const ShapeContext& context) {
  // Components come out in a fixed order: core constraints, then expressions, then SPARQL
  // constraints, and last the declared custom components.
  auto components = VB_TRY(constraints::read(context.shapes, context.shape, context.is_property));
  VB_TRY(expression_components(context, components));
  for (const rdf::Term& node : graph::values(context.shapes, context.shape, "sparql")) {
    auto constraint = VB_TRY(sparql_constraint(context.shapes, node));
    components.push_back({model::Component::Sparql{std::move(constraint)}});
  }
  for (const components::Component& declared : context.components) {
    auto application = VB_TRY(declared.read_application(context.shapes, context.shape));
    // An empty result from read_application adds nothing for that component.
    if (application) components.push_back({model::Component::Custom{std::move(*application)}});
  }
  return components;
}

Result<std::vector<model::ShaclRule>> read_rules(const ShapeContext& context) {
  std::vector<model::ShaclRule> rules;
  for (const rdf::Term& node : graph::values(context.shapes, context.shape, "rule")) {
    auto read = VB_TRY(rule(context.shapes, node, context.functions));
    rules.push_back(std::move(read));
  }
  return rules;
}

Result<model::Severity> read_severity(const ShapeContext& context) {
  auto value = VB_TRY(graph::one(context.shapes, context.shape, "severity"));
  // A shape without sh:severity gets the default-constructed severity.
  if (!value) return model::Severity{};
  auto iri = VB_TRY(iri_value(std::move(*value), "sh:severity"));
  auto severity = model::Severity::from_iri(iri.str());
  // An IRI that from_iri rejects becomes an invalid-input error carrying the same message.
  if (!severity) return fail(Error::invalid(severity.error().display()));
  return std::move(*severity);
}

Result<ShapeParts> read_parts(const ShapeContext& context, const std::vector<rdf::Term>& types) {
  ShapeParts parts;
  auto targets = VB_TRY(read_targets(context, types));
  parts.targets = std::move(targets);
  auto components = VB_TRY(read_components(context));
  parts.components = std::move(components);
  // Property shape links are kept as bare terms and are not read here.
  parts.properties = graph::values(context.shapes, context.shape, "property");
  auto rules = VB_TRY(read_rules(context));
  parts.rules = std::move(rules);
  auto texts = VB_TRY(messages(context.shapes, context.shape));
  parts.messages = std::move(texts);
  auto severity = VB_TRY(read_severity(context));
  parts.severity = std::move(severity);
  auto order = VB_TRY(graph::one(context.shapes, context.shape, "order"));
  parts.order = std::move(order);
  auto deactivated = VB_TRY(graph::boolean(context.shapes, context.shape, "deactivated"));
  parts.deactivated = deactivated;
  return parts;
}

// The declared kind of a shape must agree with whether it has a path; the path alone decides.
Result<void> check_declared_kind(rdf::TermView shape, const std::vector<rdf::Term>& types,
                                 bool has_path) {
  // For example, a shape typed sh:NodeShape that has sh:path fails, while an untyped shape with
  // sh:path is read as a property shape.
  if (has_path && has_type(types, kNodeShape)) {
    return fail(Error::invalid("NodeShape " + rdf::to_ntriples(shape) + " cannot have sh:path"));
  }
  if (!has_path && has_type(types, kPropertyShape)) {
    return fail(Error::invalid("PropertyShape " + rdf::to_ntriples(shape) + " requires sh:path"));
  }
  return {};
}

StructuralShape node_shape(rdf::Term id, ShapeParts parts) {
  // Designated initializers must follow the member order of model::NodeShape, so if that struct is
  // reordered, this list must be reordered too.
  return model::NodeShape{.id = std::move(id),
                          .targets = std::move(parts.targets),
                          .components = std::move(parts.components),
                          .properties = std::move(parts.properties),
                          .severity = std::move(parts.severity),
                          .messages = std::move(parts.messages),
                          .rules = std::move(parts.rules),
                          .order = std::move(parts.order),
                          .deactivated = parts.deactivated};
}

Result<StructuralShape> property_shape(const rdf::Dataset& shapes, rdf::Term id, rdf::Term path,
                                       const PathCache& paths, ShapeParts parts) {
  // The path term must already be in the cache; a path that was not compiled beforehand is an
  // error and is not compiled here.
  auto cached = paths.find(path);
  if (cached == paths.end()) {
    return fail(Error::invalid("Unresolved path " + rdf::to_ntriples(path)));
  }
  // Names and descriptions are read only for property shapes.
  std::vector<rdf::Term> names = graph::values(shapes, id, "name");
  std::vector<rdf::Term> descriptions = graph::values(shapes, id, "description");
  return model::PropertyShape{.id = std::move(id),
                              .path = cached->second,
                              .path_term = std::move(path),
                              .targets = std::move(parts.targets),
                              .components = std::move(parts.components),
                              .properties = std::move(parts.properties),
                              .severity = std::move(parts.severity),
                              .names = std::move(names),
                              .descriptions = std::move(descriptions),
                              .order = std::move(parts.order),
                              .reserved_term = std::nullopt,
                              .messages = std::move(parts.messages),
                              .rules = std::move(parts.rules),
                              .deactivated = parts.deactivated};
}

}  // namespace

Result<StructuralShape> read_shape(const rdf::Dataset& shapes, rdf::TermView shape,
                                   const PathCache& paths, bool advanced,
                                   const Functions& functions,
                                   std::span<const components::Component> components) {
  // graph::subject turns the view into the shape's id term, and if it gives an error, the read
  // ends before anything else is done.
  auto id = VB_TRY(graph::subject(shape));
  auto path = VB_TRY(graph::one(shapes, shape, "path"));
  const std::vector<rdf::Term> types = types_of(shapes, shape);
  VB_TRY(check_declared_kind(shape, types, path.has_value()));
  // is_property is decided by the path alone, matching the choice of shape kind below.
  const ShapeContext context{shapes, shape, path.has_value(), advanced, functions, components};
  auto parts = VB_TRY(read_parts(context, types));
  if (!path) return node_shape(std::move(id), std::move(parts));
  return property_shape(shapes, std::move(id), std::move(*path), paths, std::move(parts));
}

}  // namespace engine::structural
