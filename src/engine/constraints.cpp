/*
 * Turns the triples describing one SHACL shape into an ordered list of structural-model
 * components, and separately gathers every term that some shape uses as a nested shape reference.
 * The public read builds a ConstraintReader, whose read runs a fixed table of member-function
 * steps. Each step looks up its sh: parameters through graph::one or graph::values, checks them,
 * and appends components, so the output order follows the table and then the order inside each
 * step. The first failing step ends reading with its error, and no partial list is returned.
 * shape_references walks the whole shapes dataset rather than one shape, expanding RDF lists where
 * a property names several shapes.
 */
#include "engine/constraints.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/integer_parameter.hpp"
#include "engine/lookups.hpp"
#include "engine/rdf_list.hpp"
#include "engine/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::constraints {

namespace model = shacl_structural_model;
using model::Component;

namespace {

// Reads one shape's parameters into a component list; each step appends in reading order.
class ConstraintReader {
 public:
  // shapes_ is held by reference and shape_ is a view, so the dataset and the shape term must
  // outlive the reader. is_property tells whether the shape is a property shape, which several
  // steps require.
  ConstraintReader(const rdf::Dataset& shapes, rdf::TermView shape, bool is_property)
      : shapes_(shapes), shape_(shape), is_property_(is_property) {}

  // Runs kSteps in order and stops at the first step whose Result holds an error. The collected
  // components are moved out, so read is meant to be called once per reader, as the free read
  // below does.
  Result<std::vector<Component>> read() {
    for (auto step : kSteps) {
      if (auto done = (this->*step)(); !done) return fail(std::move(done.error()));
    }
    return std::move(components_);
  }

 private:
  using Step = Result<void> (ConstraintReader::*)();

  Result<void> counts();
  Result<void> has_values();
  Result<void> classes();
  Result<void> datatype();
  Result<void> node_kind();
  Result<void> ranges();
  Result<void> lengths();
  Result<void> patterns();
  Result<void> language_in();
  Result<void> unique_lang();
  Result<void> in();
  Result<void> pairs();
  Result<void> nodes();
  Result<void> logical();
  Result<void> qualified();
  Result<void> closed();

  // This order fixes the order of the returned components: a shape with both sh:datatype and
  // sh:minCount yields MinCount before Datatype, because counts comes before datatype. A new step
  // needs its declaration and an entry here, with the array size raised to match.
  static constexpr std::array<Step, 16> kSteps{
      &ConstraintReader::counts,      &ConstraintReader::has_values, &ConstraintReader::classes,
      &ConstraintReader::datatype,    &ConstraintReader::node_kind,  &ConstraintReader::ranges,
      &ConstraintReader::lengths,     &ConstraintReader::patterns,   &ConstraintReader::language_in,
      &ConstraintReader::unique_lang, &ConstraintReader::in,         &ConstraintReader::pairs,
      &ConstraintReader::nodes,       &ConstraintReader::logical,    &ConstraintReader::qualified,
      &ConstraintReader::closed,
  };

  // For parameters read as a single value. The Result carries lookup errors, and an empty optional
  // means the shape has no such parameter.
  Result<std::optional<rdf::Term>> one(std::string_view local_name) const {
    return graph::one(shapes_, shape_, local_name);
  }
  // For parameters that may repeat; the callers append one component per returned value.
  std::vector<rdf::Term> values(std::string_view local_name) const {
    return graph::values(shapes_, shape_, local_name);
  }
  template <typename Variant>
  void append(Variant component) {
    components_.push_back(Component{std::move(component)});
  }
  // Shared by counts and pairs so both report the same message shape, naming the parameter.
  Error needs_property_shape(std::string_view local_name) const {
    return Error::invalid("sh:" + std::string(local_name) + " requires a property shape");
  }

  const rdf::Dataset& shapes_;
  rdf::TermView shape_;
  bool is_property_;
  // Set by patterns from sh:flags and copied into every Pattern component of this shape; it stays
  // empty when sh:flags is absent.
  std::optional<std::string> flags_;
  std::vector<Component> components_;
};

// The literals are stored raw; integer parsing and range checks happen when the component is
// lowered. A count on a node shape is an error, but only when the parameter is actually present.
Result<void> ConstraintReader::counts() {
  for (std::string_view local_name : {"minCount", "maxCount"}) {
    auto value = one(local_name);
    if (!value) return fail(std::move(value.error()));
    if (!*value) continue;
    if (!is_property_) return fail(needs_property_shape(local_name));
    if (local_name == "minCount") {
      append(Component::MinCount{std::move(**value)});
    } else {
      append(Component::MaxCount{std::move(**value)});
    }
  }
  return {};
}

Result<void> ConstraintReader::has_values() {
  // Each sh:hasValue value is kept as written, whatever kind of term it is, one component per
  // value.
  for (rdf::Term& value : values("hasValue")) append(Component::HasValue{std::move(value)});
  return {};
}

Result<void> ConstraintReader::classes() {
  for (rdf::Term& value : values("class")) {
    // Each value must pass iri_value; its error, labelled sh:class, ends reading.
    auto iri = structural::iri_value(std::move(value), "sh:class");
    if (!iri) return fail(std::move(iri.error()));
    append(Component::Class{std::move(*iri)});
  }
  return {};
}

Result<void> ConstraintReader::datatype() {
  auto value = one("datatype");
  if (!value) return fail(std::move(value.error()));
  if (!*value) return {};
  auto iri = structural::iri_value(std::move(**value), "sh:datatype");
  if (!iri) return fail(std::move(iri.error()));
  append(Component::Datatype{std::move(*iri)});
  return {};
}

Result<void> ConstraintReader::node_kind() {
  auto value = one("nodeKind");
  if (!value) return fail(std::move(value.error()));
  if (!*value) return {};
  auto text = named(**value, "sh:nodeKind");
  if (!text) return fail(std::move(text.error()));
  // The IRI text is matched against the node kinds the model knows; an unknown one is reported in
  // its N-Triples form.
  auto kind = model::NodeKind::from_iri(*text);
  if (!kind) return fail(Error::invalid("Invalid sh:nodeKind " + rdf::to_ntriples(**value)));
  append(Component::NodeKind{*kind});
  return {};
}

// The four bounds are independent and each is optional. A present one must be a literal of any
// datatype, and it is kept whole so lowering can compile it into a comparison.
Result<void> ConstraintReader::ranges() {
  for (std::string_view local_name :
       {"minExclusive", "minInclusive", "maxExclusive", "maxInclusive"}) {
    auto value = one(local_name);
    if (!value) return fail(std::move(value.error()));
    if (!*value) continue;
    if (!(*value)->is_literal()) {
      return fail(Error::invalid("sh:" + std::string(local_name) + " requires a literal"));
    }
    rdf::Term literal = std::move(**value);
    if (local_name == "minExclusive") {
      append(Component::MinExclusive{std::move(literal)});
    } else if (local_name == "minInclusive") {
      append(Component::MinInclusive{std::move(literal)});
    } else if (local_name == "maxExclusive") {
      append(Component::MaxExclusive{std::move(literal)});
    } else {
      append(Component::MaxInclusive{std::move(literal)});
    }
  }
  return {};
}

Result<void> ConstraintReader::lengths() {
  // Unlike counts, lengths are accepted on node shapes too; their values are parsed later, as
  // counts are.
  for (std::string_view local_name : {"minLength", "maxLength"}) {
    auto value = one(local_name);
    if (!value) return fail(std::move(value.error()));
    if (!*value) continue;
    if (local_name == "minLength") {
      append(Component::MinLength{std::move(**value)});
    } else {
      append(Component::MaxLength{std::move(**value)});
    }
  }
  return {};
}

// sh:flags is checked even when no sh:pattern uses it.
Result<void> ConstraintReader::patterns() {
  auto flags = one("flags");
  if (!flags) return fail(std::move(flags.error()));
  if (*flags) {
    auto text = string(**flags, "flags");
    if (!text) return fail(std::move(text.error()));
    // flags_ is set before the loop so every pattern below receives the same flags.
    flags_ = std::move(*text);
  }
  for (rdf::Term& value : values("pattern")) {
    // Only the lexical form of the literal is kept; its datatype and language tag are dropped.
    if (!value.is_literal()) return fail(Error::invalid("sh:pattern requires a literal"));
    append(Component::Pattern{value.value(), flags_});
  }
  return {};
}

Result<void> ConstraintReader::language_in() {
  auto value = one("languageIn");
  if (!value) return fail(std::move(value.error()));
  if (!*value) return {};
  // The sh:languageIn value is the head of an RDF list, and rdf_list returns its members in list
  // order, which the component keeps. Each member must be accepted by string, or reading stops.
  auto members = path::rdf_list(shapes_, **value);
  if (!members) return fail(std::move(members.error()));
  std::vector<std::string> ranges;
  for (const rdf::Term& member : *members) {
    auto text = string(member, "languageIn");
    if (!text) return fail(std::move(text.error()));
    ranges.push_back(std::move(*text));
  }
  append(Component::LanguageIn{std::move(ranges)});
  return {};
}

Result<void> ConstraintReader::unique_lang() {
  // A false reading appends nothing, and the property-shape check below applies only when the flag
  // is true, so sh:uniqueLang false is allowed on a node shape.
  auto unique = graph::boolean(shapes_, shape_, "uniqueLang");
  if (!unique) return fail(std::move(unique.error()));
  if (!*unique) return {};
  if (!is_property_) return fail(Error::invalid("sh:uniqueLang requires a property shape"));
  append(Component::UniqueLang{true});
  return {};
}

Result<void> ConstraintReader::in() {
  auto value = one("in");
  if (!value) return fail(std::move(value.error()));
  if (!*value) return {};
  auto members = path::rdf_list(shapes_, **value);
  if (!members) return fail(std::move(members.error()));
  // Members are kept in list order, duplicates included; lowering later hashes them into a set.
  append(Component::In{std::move(*members)});
  return {};
}

Result<void> ConstraintReader::pairs() {
  for (std::string_view local_name : {"equals", "disjoint", "lessThan", "lessThanOrEquals"}) {
    // Only the ordering comparisons need a property shape; sh:equals and sh:disjoint are accepted
    // on node shapes.
    const bool comparison = local_name == "lessThan" || local_name == "lessThanOrEquals";
    for (rdf::Term& value : values(local_name)) {
      // The check sits inside the value loop, so a comparison parameter that is absent never
      // triggers it.
      if (comparison && !is_property_) return fail(needs_property_shape(local_name));
      auto iri = structural::iri_value(std::move(value), local_name);
      if (!iri) return fail(std::move(iri.error()));
      // Each IRI becomes a single-predicate path, the only path form that lowering accepts for
      // pairs.
      model::ShaclPath path{model::ShaclPath::Predicate{std::move(*iri)}};
      if (local_name == "equals") {
        append(Component::Equals{std::move(path)});
      } else if (local_name == "disjoint") {
        append(Component::Disjoint{std::move(path)});
      } else if (local_name == "lessThan") {
        append(Component::LessThan{std::move(path)});
      } else {
        append(Component::LessThanOrEquals{std::move(path)});
      }
    }
  }
  return {};
}

Result<void> ConstraintReader::nodes() {
  for (rdf::Term& value : values("node")) append(Component::Node{std::move(value)});
  return {};
}

Result<void> ConstraintReader::logical() {
  // sh:not takes one shape per value and is appended before the list operators. Each sh:and, sh:or
  // or sh:xone value is an RDF list head, expanded into one component that holds all its members.
  for (rdf::Term& value : values("not")) append(Component::Not{std::move(value)});
  for (std::string_view local_name : {"and", "or", "xone"}) {
    for (const rdf::Term& value : values(local_name)) {
      auto members = path::rdf_list(shapes_, value);
      if (!members) return fail(std::move(members.error()));
      if (local_name == "and") {
        append(Component::And{std::move(*members)});
      } else if (local_name == "or") {
        append(Component::Or{std::move(*members)});
      } else {
        append(Component::Xone{std::move(*members)});
      }
    }
  }
  return {};
}

// Counts that stand without sh:qualifiedValueShape are still parsed, so a bad value is reported.
Result<void> ConstraintReader::qualified() {
  // All four parameters are looked up before any decision, so a lookup error in any of them is
  // reported even without a sh:qualifiedValueShape.
  auto min = one("qualifiedMinCount");
  if (!min) return fail(std::move(min.error()));
  auto max = one("qualifiedMaxCount");
  if (!max) return fail(std::move(max.error()));
  auto disjoint = graph::boolean(shapes_, shape_, "qualifiedValueShapesDisjoint");
  if (!disjoint) return fail(std::move(disjoint.error()));
  auto shape = one("qualifiedValueShape");
  if (!shape) return fail(std::move(shape.error()));
  if (*shape) {
    if (!is_property_) {
      return fail(Error::invalid("sh:qualifiedValueShape requires a property shape"));
    }
    // With a shape present, the counts go into the component unparsed; lowering parses them under
    // the qualified rules.
    append(Component::QualifiedValueShape{std::move(**shape), std::move(*min), std::move(*max),
                                          *disjoint});
    return {};
  }
  // Without a shape no component is appended. The counts are parsed only so that a bad value is
  // reported, and the parsed result is discarded.
  if (*min) {
    if (auto parsed = integer(std::move(**min), "qualifiedMinCount"); !parsed) {
      return fail(std::move(parsed.error()));
    }
  }
  if (*max) {
    if (auto parsed = integer(std::move(**max), "qualifiedMaxCount"); !parsed) {
      return fail(std::move(parsed.error()));
    }
  }
  return {};
}

Result<void> ConstraintReader::closed() {
  // Both terms are looked up first. sh:ignoredProperties without any sh:closed value is an error
  // even when its value is the empty list.
  auto ignored_list = one("ignoredProperties");
  if (!ignored_list) return fail(std::move(ignored_list.error()));
  auto closed_term = one("closed");
  if (!closed_term) return fail(std::move(closed_term.error()));
  if (*ignored_list && !*closed_term) {
    return fail(Error::invalid("sh:ignoredProperties requires sh:closed"));
  }
  std::vector<model::Iri> ignored;
  if (*ignored_list) {
    // The ignored list is expanded, and every member must be an IRI, whether sh:closed is true or
    // false.
    auto members = path::rdf_list(shapes_, **ignored_list);
    if (!members) return fail(std::move(members.error()));
    for (rdf::Term& member : *members) {
      auto iri = structural::iri_value(std::move(member), "sh:ignoredProperties");
      if (!iri) return fail(std::move(iri.error()));
      ignored.push_back(std::move(*iri));
    }
  }
  auto closed = graph::boolean(shapes_, shape_, "closed");
  if (!closed) return fail(std::move(closed.error()));
  // A Closed component is appended whenever sh:closed is present, carrying its boolean; lowering
  // drops it when that boolean is false.
  if (*closed_term) append(Component::Closed{std::move(ignored), *closed});
  return {};
}

}  // namespace

Result<std::vector<Component>> read(const rdf::Dataset& shapes, rdf::TermView shape,
                                    bool is_property) {
  return ConstraintReader(shapes, shape, is_property).read();
}

namespace {

// How the values of one shape-referencing property name their shapes.
enum class Reference { Value, List, Condition };

// Value entries name one shape per object, List entries an RDF list of shapes, and Condition
// entries either form, decided for each value by condition_form.
constexpr std::array<std::pair<std::string_view, Reference>, 8> kShapeReferences{{
    {"property", Reference::Value},
    {"condition", Reference::Condition},
    {"node", Reference::Value},
    {"not", Reference::Value},
    {"qualifiedValueShape", Reference::Value},
    {"and", Reference::List},
    {"or", Reference::List},
    {"xone", Reference::List},
}};

// A condition is either one shape or a list of shapes.
Reference condition_form(const rdf::Dataset& shapes, const rdf::Term& value) {
  // rdf:nil is the empty list, so an empty condition list adds no references instead of adding
  // rdf:nil as a shape. Any node with an rdf:first triple is read as a list head; anything else
  // counts as one shape.
  if (value.is_iri() && value.value() == rdf::vocab::kRdfNil) return Reference::List;
  if (!graph::objects(shapes, value, rdf::vocab::kRdfFirst).empty()) return Reference::List;
  return Reference::Value;
}

}  // namespace

// Collects each term used as a shape reference anywhere in the dataset. For example, ex:S sh:or (
// ex:A ex:B ) together with ex:T sh:node ex:A adds ex:A and ex:B once each, since the hash set
// keeps a single copy. A malformed list ends the walk with its error.
Result<absl::flat_hash_set<rdf::Term>> shape_references(const rdf::Dataset& shapes) {
  absl::flat_hash_set<rdf::Term> references;
  for (const auto& [local_name, form] : kShapeReferences) {
    const std::string predicate = graph::iri(rdf::vocab::kSh, local_name);
    for (const rdf::Term& subject : graph::subjects(shapes, predicate)) {
      for (rdf::Term& value : graph::objects(shapes, subject, predicate)) {
        const Reference kind = form == Reference::Condition ? condition_form(shapes, value) : form;
        if (kind == Reference::Value) {
          references.insert(std::move(value));
          continue;
        }
        auto members = path::rdf_list(shapes, value);
        if (!members) return fail(std::move(members.error()));
        for (rdf::Term& member : *members) references.insert(std::move(member));
      }
    }
  }
  return references;
}

}  // namespace engine::constraints
