/*
 * Turns one structural-model component of a shape into an executable Constraint, doing the work
 * that does not depend on data. lower_one packs the dataset, shape, property flag and shape index
 * into a Context, then visits the component's variant with Lowering, whose overloads pick a helper
 * per component. The helpers parse integers, compile range limits and pair comparisons into
 * queries, compile patterns, resolve shape references to ShapeIndex indices, and hash member sets.
 * A helper returns an error, a Constraint, or nothing when the component constrains nothing.
 */
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/constraints/constraint.hpp"
#include "engine/constraints/shape_relations.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace engine::constraints {

namespace {

namespace model = shacl_structural_model;
using Component = model::Component;
using Lowered = Result<std::optional<Constraint>>;

// Its members are all references or views, so it must not outlive the arguments of lower_one.
struct Context {
  const rdf::Dataset& shapes;
  rdf::TermView shape;
  bool is_property;
  const ShapeIndex& index;
};

Lowered made(Constraint::Form form) {
  return Constraint{std::move(form)};
}

// Unwraps a helper's Result with VB_TRY and wraps its payload into the Form variant.
template <typename T>
Lowered made(Result<T> form) {
  return made(Constraint::Form(VB_TRY(std::move(form))));
}

// is_length chooses between the Length and Count forms, while local_name selects the parsing rules
// in integer, so minLength accepts more datatypes than minCount.
Lowered integer_constraint(rdf::Term term, std::string_view local_name, bool is_min,
                           bool is_length) {
  auto parameter = VB_TRY(integer(std::move(term), local_name));
  if (is_length) return made(Constraint::Length{std::move(parameter), is_min});
  return made(Constraint::Count{std::move(parameter), is_min});
}

// The limit is pasted in its N-Triples form, whose escapes keep every lexical form inside the
// quotes. Datatype IRIs and language tags are not escaped that way (the query parser decodes
// \u escapes everywhere), so the parsed query must still compare with exactly the limit: a term
// that no reader would make cannot turn the comparison into something else.
Lowered range(std::string_view component, std::string_view op, const rdf::Term& limit) {
  std::string text = "?value ";
  text.append(op).append(" ");
  rdf::write_term(text, limit);
  // For sh:minInclusive with an xsd:integer literal 5, the text is ?value >= followed by that
  // literal's N-Triples form. The parsed query must have a direct comparison whose constant equals
  // the limit, or the constraint is refused.
  auto query = VB_TRY(expression(text));
  if (!query.direct || query.direct->constant != limit) {
    return fail(Error::invalid("Constraint expression: the limit " + rdf::to_ntriples(limit) +
                               " cannot be written into a query"));
  }
  return made(Constraint::Range{component, std::move(query)});
}

Result<rdf::Term> pair_predicate(const model::ShaclPath& path) {
  // Only a single-predicate path is accepted; any other path form is an error.
  const auto* predicate = std::get_if<model::ShaclPath::Predicate>(&path.form);
  if (!predicate) return fail(Error::invalid("Pair constraints require a predicate IRI"));
  return structural::named_iri(predicate->iri);
}

Lowered pair(const model::ShaclPath& path, std::string_view component) {
  auto predicate = VB_TRY(pair_predicate(path));
  return made(Constraint::Pair{std::move(predicate), component, std::nullopt});
}

Lowered comparing_pair(const model::ShaclPath& path, std::string_view component,
                       std::string_view op, bool is_property) {
  auto predicate = VB_TRY(pair_predicate(path));
  // The path is checked before the shape kind, so a node shape with a non-predicate path reports
  // the path error first.
  if (!is_property) return fail(Error::invalid("Comparison requires a property shape"));
  // The query text joins the variables ?value and ?other with the operator, for example ?value <=
  // ?other.
  auto query = VB_TRY(expression("?value " + std::string(op) + " ?other"));
  return made(Constraint::Pair{std::move(predicate), component, std::move(query)});
}

Lowered logical(const std::vector<rdf::Term>& members, std::string_view component,
                const ShapeIndex& index) {
  std::vector<std::size_t> shapes;
  shapes.reserve(members.size());
  for (const rdf::Term& member : members) {
    // Each member resolves to its index in the ShapeIndex, and the indices stay in member order.
    auto resolved = VB_TRY(resolve(index, member));
    shapes.push_back(resolved);
  }
  return made(Constraint::Logical{std::move(shapes), component});
}

Lowered pattern(const Component::Pattern& component) {
  // Absent flags compile as an empty flag string.
  auto compiled = VB_TRY(Pattern::compile(component.pattern, component.flags.value_or("")));
  return made(Constraint::Pattern{std::make_shared<const Pattern>(std::move(compiled))});
}

Lowered language_in(std::vector<std::string> ranges) {
  for (std::string& range : ranges) {
    // Only ASCII letters are lowered, byte by byte: "EN-GB" becomes "en-gb", while the bytes of
    // non-ASCII letters stay unchanged.
    std::ranges::transform(range, range.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  }
  return made(Constraint::LanguageIn{std::move(ranges)});
}

Result<std::optional<IntegerParameter>> optional_integer(std::optional<rdf::Term> term,
                                                         std::string_view local_name) {
  // An absent count stays absent rather than taking a default.
  if (!term) return std::nullopt;
  auto parameter = VB_TRY(integer(std::move(*term), local_name));
  return parameter;
}

Lowered qualified(Component::QualifiedValueShape component, const Context& context) {
  std::vector<std::size_t> siblings;
  // Sibling shapes are looked up only when sh:qualifiedValueShapesDisjoint is true; otherwise
  // siblings stays empty.
  if (component.disjoint) {
    auto found =
        VB_TRY(qualified_siblings(context.shapes, context.shape, component.shape, context.index));
    siblings = std::move(found);
  }
  // The steps run in the order siblings, shape, min, max, so when several of them fail, the
  // earliest failure is the one reported.
  auto shape = VB_TRY(resolve(context.index, component.shape));
  auto min = VB_TRY(optional_integer(std::move(component.min), "qualifiedMinCount"));
  auto max = VB_TRY(optional_integer(std::move(component.max), "qualifiedMaxCount"));
  return made(Constraint::Qualified{std::move(min), std::move(max), std::move(siblings), shape,
                                    component.disjoint});
}

Lowered closed(const Component::Closed& component, const Context& context) {
  // sh:closed false yields no constraint, and the ignored list then goes unused.
  if (!component.closed) return std::nullopt;
  auto allowed = VB_TRY(closed_predicates(context.shapes, context.shape, component.ignored));
  return made(Constraint::Closed{std::move(allowed)});
}

// One overload per component; the tags of the shared payload templates keep them apart.
struct Lowering {
  const Context& context;

  Lowered operator()(Component::Class c) const {
    return made(Constraint::Class{structural::named_iri(c.iri)});
  }
  Lowered operator()(Component::Datatype c) const {
    return made(Constraint::Datatype{value::DatatypeTest(c.iri.str())});
  }
  Lowered operator()(Component::HasValue c) const {
    return made(Constraint::HasValue{std::move(c.value)});
  }
  Lowered operator()(Component::NodeKind c) const {
    return made(Constraint::NodeKind{c.kind.local_name()});
  }
  Lowered operator()(Component::MinCount c) const {
    return integer_constraint(std::move(c.value), "minCount", true, false);
  }
  Lowered operator()(Component::MaxCount c) const {
    return integer_constraint(std::move(c.value), "maxCount", false, false);
  }
  Lowered operator()(Component::MinLength c) const {
    return integer_constraint(std::move(c.value), "minLength", true, true);
  }
  Lowered operator()(Component::MaxLength c) const {
    return integer_constraint(std::move(c.value), "maxLength", false, true);
  }
  Lowered operator()(const Component::MinExclusive& c) const {
    return range("MinExclusiveConstraintComponent", ">", c.value);
  }
  Lowered operator()(const Component::MinInclusive& c) const {
    return range("MinInclusiveConstraintComponent", ">=", c.value);
  }
  Lowered operator()(const Component::MaxExclusive& c) const {
    return range("MaxExclusiveConstraintComponent", "<", c.value);
  }
  Lowered operator()(const Component::MaxInclusive& c) const {
    return range("MaxInclusiveConstraintComponent", "<=", c.value);
  }
  Lowered operator()(const Component::Pattern& c) const { return pattern(c); }
  Lowered operator()(Component::LanguageIn c) const { return language_in(std::move(c.ranges)); }
  Lowered operator()(Component::UniqueLang c) const {
    // sh:uniqueLang false lowers to nothing rather than to a constraint.
    if (!c.unique) return std::nullopt;
    return made(Constraint::UniqueLang{});
  }
  Lowered operator()(Component::In c) const {
    // Moving the member list into a hash set drops both duplicates and list order.
    return made(Constraint::In{
        {std::make_move_iterator(c.members.begin()), std::make_move_iterator(c.members.end())}});
  }
  Lowered operator()(const Component::Equals& c) const {
    return pair(c.path, "EqualsConstraintComponent");
  }
  Lowered operator()(const Component::Disjoint& c) const {
    return pair(c.path, "DisjointConstraintComponent");
  }
  Lowered operator()(const Component::LessThan& c) const {
    return comparing_pair(c.path, "LessThanConstraintComponent", "<", context.is_property);
  }
  Lowered operator()(const Component::LessThanOrEquals& c) const {
    return comparing_pair(c.path, "LessThanOrEqualsConstraintComponent", "<=", context.is_property);
  }
  Lowered operator()(const Component::And& c) const {
    return logical(c.shapes, "AndConstraintComponent", context.index);
  }
  Lowered operator()(const Component::Or& c) const {
    return logical(c.shapes, "OrConstraintComponent", context.index);
  }
  Lowered operator()(const Component::Xone& c) const {
    return logical(c.shapes, "XoneConstraintComponent", context.index);
  }
  Lowered operator()(const Component::Not& c) const {
    // sh:not reuses Logical with a one-element shape list, so only its component name sets it
    // apart from the other logical forms.
    return logical({c.value}, "NotConstraintComponent", context.index);
  }
  Lowered operator()(const Component::Node& c) const {
    auto shape = VB_TRY(resolve(context.index, c.value));
    return made(Constraint::Node{shape});
  }
  Lowered operator()(Component::QualifiedValueShape c) const {
    return qualified(std::move(c), context);
  }
  Lowered operator()(const Component::Closed& c) const { return closed(c, context); }
  // Compilation lowers these itself, with the SPARQL and node-expression machinery at hand.
  template <typename Advanced>
  requires std::same_as<Advanced, Component::Sparql> ||
      std::same_as<Advanced, Component::Expression> || std::same_as<Advanced, Component::Custom>
          Lowered operator()(const Advanced&) const {
    // These components reach this overload and fail here, so an advanced declaration is never
    // dropped in silence.
    return fail(Error::invalid("Advanced declaration requires the SPARQL/AF lowering context"));
  }
};

}  // namespace

Result<std::optional<Constraint>> lower_one(const rdf::Dataset& shapes, rdf::TermView shape,
                                            bool is_property, const ShapeIndex& index,
                                            shacl_structural_model::Component component) {
  const Context context{shapes, shape, is_property, index};
  // The variant is moved in, so overloads that take a component by value own it and can move its
  // terms into the Constraint.
  return std::visit(Lowering{context}, std::move(component.value));
}

}  // namespace engine::constraints
