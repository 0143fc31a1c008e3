/*
 * Turns the SHACL Core parameters of one shape node into a list of structural-model components,
 * and collects every node the shapes graph uses as a shape. `read` builds a ConstraintReader that
 * first records which sh: predicates the shape has in the default graph. It then runs its steps in
 * a fixed order, each appending zero or more components. The first step that fails ends the read
 * with its error. `shape_references` walks a table of shape-referencing predicates over the
 * dataset, taking each value as a shape or as the head of a list of shapes.
 */
#include "engine/constraints/reader.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/constraints/integer_parameter.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/path/rdf_list.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::constraints {

namespace model = shacl_structural_model;
using model::Component;

namespace {

// Decides whether a parameter value may be taken: nothing when it may, else the error.
using Check = std::function<std::optional<Error>(std::string_view local_name, const rdf::Term&)>;

// The default check of single: it accepts every value, so minLength and maxLength are taken here
// in any form.
std::optional<Error> any_value(std::string_view, const rdf::Term&) {
  return std::nullopt;
}

// Refuses every non-literal, so an IRI value of sh:minExclusive gives "sh:minExclusive requires a
// literal".
std::optional<Error> literal_value(std::string_view local_name, const rdf::Term& value) {
  if (value.is_literal()) return std::nullopt;
  return Error::invalid("sh:" + std::string(local_name) + " requires a literal");
}

// Shared by on_property_shape and pairs, so every property-only parameter is refused with the same
// wording.
Error needs_property_shape(std::string_view local_name) {
  return Error::invalid("sh:" + std::string(local_name) + " requires a property shape");
}

// Reads one shape's parameters into a component list, step by step in the fixed reading order.
class ConstraintReader {
 public:
  // present_ must stay declared after shapes_ and shape_, because shacl_names reads them while
  // present_ is initialized.
  ConstraintReader(const rdf::Dataset& shapes, rdf::TermView shape, bool is_property)
      : shapes_(shapes), shape_(shape), is_property_(is_property), present_(shacl_names()) {}

  Result<std::vector<Component>> read();

 private:
  // Appends Variant{value} for the single value of sh:<local_name>, if there is one and it
  // passes the check.
  template <typename Variant>
  Result<void> single(std::string_view local_name, const Check& check = any_value);
  // One pair component per value of sh:<local_name>, its IRI as a predicate path.
  template <typename Variant>
  Result<void> pairs(std::string_view local_name);
  // One component per value of sh:<local_name>, holding the members of the list it heads.
  template <typename Variant>
  Result<void> shape_lists(std::string_view local_name);
  // One component per value of sh:<local_name>, holding the value.
  template <typename Variant>
  Result<void> each_value(std::string_view local_name);

  Result<void> classes();
  Result<void> datatype();
  Result<void> node_kind();
  Result<void> patterns();
  Result<void> language_in();
  Result<void> unique_lang();
  Result<void> in();
  Result<void> qualified();
  Result<void> closed();

  // The check of minCount and maxCount: the value is ignored, and only the kind of shape decides.
  std::optional<Error> on_property_shape(std::string_view local_name, const rdf::Term&) const {
    if (is_property_) return std::nullopt;
    return needs_property_shape(local_name);
  }
  // A parameter missing from present_ gives nothing without a dataset lookup. Otherwise
  // graph::one's result, including its error, is passed on.
  Result<std::optional<rdf::Term>> one(std::string_view local_name) const {
    if (!present_.contains(local_name)) return std::nullopt;
    return graph::one(shapes_, shape_, local_name);
  }
  // The same shortcut for parameters with many values: an empty vector when the shape has no such
  // statement.
  std::vector<rdf::Term> values(std::string_view local_name) const {
    if (!present_.contains(local_name)) return {};
    return graph::values(shapes_, shape_, local_name);
  }
  // The local names of the SHACL predicates the shape has statements with. A shape uses a few of
  // the thirty-odd parameters, and each missing one is then answered without a lookup.
  rdf::HashSet<std::string_view> shacl_names() const {
    rdf::HashSet<std::string_view> names;
    const std::optional<rdf::TermId> id = shapes_.find(shape_);
    // A shape term unknown to the dataset has no statements, so the set stays empty and every
    // parameter reads as missing.
    if (!id) return names;
    // Only statements in the default graph count as the shape's parameters.
    shapes_.for_each({.s = *id, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& quad) {
      const std::string_view predicate = shapes_.term(quad.p).value;
      if (predicate.starts_with(rdf::vocab::kSh)) {
        // Keeps the part after the namespace, e.g. "minCount". These views point into the
        // dataset's terms, so the dataset must outlive the reader.
        names.insert(predicate.substr(rdf::vocab::kSh.size()));
      }
    });
    return names;
  }
  template <typename Variant>
  void append(Variant component) {
    // Components keep the order in which they are appended, which is the order of the steps in
    // read.
    components_.push_back(Component{std::move(component)});
  }

  const rdf::Dataset& shapes_;
  rdf::TermView shape_;
  bool is_property_;
  rdf::HashSet<std::string_view> present_;  // views into the dataset's terms
  std::vector<Component> components_;
};

Result<std::vector<Component>> ConstraintReader::read() {
  // Binds on_property_shape to this reader so that it fits the Check signature.
  const Check property_only = [this](std::string_view local_name, const rdf::Term& value) {
    return on_property_shape(local_name, value);
  };
  // The order of this table is the order of the returned components. It is also what decides which
  // error is reported when several parameters are bad.
  const std::function<Result<void>()> steps[] = {
      [&] { return single<Component::MinCount>("minCount", property_only); },
      [&] { return single<Component::MaxCount>("maxCount", property_only); },
      [&] { return each_value<Component::HasValue>("hasValue"); },
      [&] { return classes(); },
      [&] { return datatype(); },
      [&] { return node_kind(); },
      [&] { return single<Component::MinExclusive>("minExclusive", literal_value); },
      [&] { return single<Component::MinInclusive>("minInclusive", literal_value); },
      [&] { return single<Component::MaxExclusive>("maxExclusive", literal_value); },
      [&] { return single<Component::MaxInclusive>("maxInclusive", literal_value); },
      [&] { return single<Component::MinLength>("minLength"); },
      [&] { return single<Component::MaxLength>("maxLength"); },
      [&] { return patterns(); },
      [&] { return language_in(); },
      [&] { return unique_lang(); },
      [&] { return in(); },
      [&] { return pairs<Component::Equals>("equals"); },
      [&] { return pairs<Component::Disjoint>("disjoint"); },
      [&] { return pairs<Component::LessThan>("lessThan"); },
      [&] { return pairs<Component::LessThanOrEquals>("lessThanOrEquals"); },
      [&] { return each_value<Component::Node>("node"); },
      [&] { return each_value<Component::Not>("not"); },
      [&] { return shape_lists<Component::And>("and"); },
      [&] { return shape_lists<Component::Or>("or"); },
      [&] { return shape_lists<Component::Xone>("xone"); },
      [&] { return qualified(); },
      [&] { return closed(); },
  };
  for (const auto& step : steps) {
    // VB_TRY returns the first failing step's error, so later steps do not run.
    VB_TRY(step());
  }
  // components_ is moved out, leaving the reader's own list emptied.
  return std::move(components_);
}

template <typename Variant>
Result<void> ConstraintReader::single(std::string_view local_name, const Check& check) {
  auto value = VB_TRY(one(local_name));
  if (!value) return {};
  // A refused value ends the whole read with the check's error; sh:minCount on a node shape gives
  // "sh:minCount requires a property shape".
  if (auto refused = check(local_name, *value)) return fail(std::move(*refused));
  append(Variant{std::move(*value)});
  return {};
}

template <typename Variant>
Result<void> ConstraintReader::each_value(std::string_view local_name) {
  // There is no form check: every value of any kind becomes its own component, so two sh:hasValue
  // values give two HasValue components.
  for (rdf::Term& value : values(local_name)) append(Variant{std::move(value)});
  return {};
}

// The order comparisons need a property shape; the IRI check names the parameter without sh:.
template <typename Variant>
Result<void> ConstraintReader::pairs(std::string_view local_name) {
  // Only the order comparisons are restricted; sh:equals and sh:disjoint are accepted on node
  // shapes.
  const bool comparison = local_name == "lessThan" || local_name == "lessThanOrEquals";
  for (rdf::Term& value : values(local_name)) {
    // The check sits inside the loop, so a node shape with no value for the parameter passes.
    if (comparison && !is_property_) return fail(needs_property_shape(local_name));
    auto iri = VB_TRY(structural::iri_value(std::move(value), local_name));
    // Each IRI becomes a path of a single predicate.
    append(Variant{model::ShaclPath{model::ShaclPath::Predicate{std::move(iri)}}});
  }
  return {};
}

template <typename Variant>
Result<void> ConstraintReader::shape_lists(std::string_view local_name) {
  for (const rdf::Term& value : values(local_name)) {
    // Each value must head an RDF list that path::rdf_list can read; its error ends the read. For
    // example, sh:and ( ex:A ex:B ) gives one And holding two members.
    auto members = VB_TRY(path::rdf_list(shapes_, value));
    append(Variant{std::move(members)});
  }
  return {};
}

Result<void> ConstraintReader::classes() {
  for (rdf::Term& value : values("class")) {
    // Every sh:class value must be an IRI; the first one that is not ends the read.
    auto iri = VB_TRY(structural::iri_value(std::move(value), "sh:class"));
    append(Component::Class{std::move(iri)});
  }
  return {};
}

Result<void> ConstraintReader::datatype() {
  // Unlike sh:class, sh:datatype is read as a single value.
  auto value = VB_TRY(one("datatype"));
  if (!value) return {};
  auto iri = VB_TRY(structural::iri_value(std::move(*value), "sh:datatype"));
  append(Component::Datatype{std::move(iri)});
  return {};
}

Result<void> ConstraintReader::node_kind() {
  auto value = VB_TRY(one("nodeKind"));
  if (!value) return {};
  // The value must pass named before its text is mapped to a node kind.
  auto text = VB_TRY(named(*value, "sh:nodeKind"));
  auto kind = model::NodeKind::from_iri(text);
  // An IRI that from_iri does not know is reported with the term written in N-Triples.
  if (!kind) return fail(Error::invalid("Invalid sh:nodeKind " + rdf::to_ntriples(*value)));
  append(Component::NodeKind{*kind});
  return {};
}

// sh:flags is checked even when no sh:pattern uses it.
Result<void> ConstraintReader::patterns() {
  // sh:flags is read once, before the patterns, so every Pattern component carries the same flags.
  auto flags_term = VB_TRY(one("flags"));
  std::optional<std::string> flags;
  if (flags_term) {
    auto text = VB_TRY(string(*flags_term, "flags"));
    flags = std::move(text);
  }
  for (rdf::Term& value : values("pattern")) {
    // Only the lexical form of the literal is kept; its language and datatype are dropped.
    if (!value.is_literal()) return fail(Error::invalid("sh:pattern requires a literal"));
    append(Component::Pattern{value.value(), flags});
  }
  return {};
}

Result<void> ConstraintReader::language_in() {
  auto value = VB_TRY(one("languageIn"));
  if (!value) return {};
  // The value must head a list, and each member must then pass string. A failure names
  // "languageIn" without the sh: prefix.
  auto members = VB_TRY(path::rdf_list(shapes_, *value));
  std::vector<std::string> ranges;
  for (const rdf::Term& member : members) {
    auto text = VB_TRY(string(member, "languageIn"));
    ranges.push_back(std::move(text));
  }
  append(Component::LanguageIn{std::move(ranges)});
  return {};
}

Result<void> ConstraintReader::unique_lang() {
  // A false or missing value adds nothing, so sh:uniqueLang false is accepted even on a node
  // shape.
  auto unique = VB_TRY(graph::boolean(shapes_, shape_, "uniqueLang"));
  if (!unique) return {};
  if (!is_property_) return fail(Error::invalid("sh:uniqueLang requires a property shape"));
  append(Component::UniqueLang{true});
  return {};
}

Result<void> ConstraintReader::in() {
  auto value = VB_TRY(one("in"));
  if (!value) return {};
  // The list members are kept as they are, with no check on their form.
  auto members = VB_TRY(path::rdf_list(shapes_, *value));
  append(Component::In{std::move(members)});
  return {};
}

// Counts that stand without sh:qualifiedValueShape are still parsed, so a bad value is reported.
Result<void> ConstraintReader::qualified() {
  // All four parameters are read before anything is decided, so an error in reading any of them
  // comes before the property-shape check.
  auto min = VB_TRY(one("qualifiedMinCount"));
  auto max = VB_TRY(one("qualifiedMaxCount"));
  auto disjoint = VB_TRY(graph::boolean(shapes_, shape_, "qualifiedValueShapesDisjoint"));
  auto shape = VB_TRY(one("qualifiedValueShape"));
  if (shape) {
    if (!is_property_) {
      return fail(Error::invalid("sh:qualifiedValueShape requires a property shape"));
    }
    // The counts go in unparsed; they are interpreted when the shape is lowered.
    append(Component::QualifiedValueShape{std::move(*shape), std::move(min), std::move(max),
                                          disjoint});
    return {};
  }
  // Without a qualified value shape the counts produce no component. They are only parsed as
  // integers so that a bad count is still reported.
  for (auto [count, local_name] :
       {std::pair{&min, "qualifiedMinCount"}, std::pair{&max, "qualifiedMaxCount"}}) {
    if (!*count) continue;
    VB_TRY(integer(std::move(**count), local_name));
  }
  return {};
}

Result<void> ConstraintReader::closed() {
  auto ignored_list = VB_TRY(one("ignoredProperties"));
  auto closed_term = VB_TRY(one("closed"));
  // For example, sh:ignoredProperties ( ex:p ) on a shape without sh:closed fails here, before the
  // list is read.
  if (ignored_list && !closed_term) {
    return fail(Error::invalid("sh:ignoredProperties requires sh:closed"));
  }
  std::vector<model::Iri> ignored;
  if (ignored_list) {
    // The ignored list must be well formed and hold only IRIs, whatever the sh:closed value is.
    auto members = VB_TRY(path::rdf_list(shapes_, *ignored_list));
    for (rdf::Term& member : members) {
      auto iri = VB_TRY(structural::iri_value(std::move(member), "sh:ignoredProperties"));
      ignored.push_back(std::move(iri));
    }
  }
  auto closed = VB_TRY(graph::boolean(shapes_, shape_, "closed"));
  // A Closed component is added whenever sh:closed is present, even when it is false; the
  // component carries that flag.
  if (closed_term) append(Component::Closed{std::move(ignored), closed});
  return {};
}

}  // namespace

Result<std::vector<Component>> read(const rdf::Dataset& shapes, rdf::TermView shape,
                                    bool is_property) {
  // The reader lives only for this call, so each shape starts with an empty list of components.
  return ConstraintReader(shapes, shape, is_property).read();
}

namespace {

// How the values of one shape-referencing property name their shapes.
enum class Reference { Value, List, Condition };

// Value: each object is a shape. List: each object heads a list of shapes. Condition: the form is
// chosen for each value by condition_form.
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
  // rdf:nil is the empty list, so an empty condition list adds no references.
  if (value.is_iri() && value.value() == rdf::vocab::kRdfNil) return Reference::List;
  // Any node that has an rdf:first statement is taken as the head of a list.
  if (!graph::objects(shapes, value, rdf::vocab::kRdfFirst).empty()) return Reference::List;
  return Reference::Value;
}

}  // namespace

Result<rdf::HashSet<rdf::Term>> shape_references(const rdf::Dataset& shapes) {
  rdf::HashSet<rdf::Term> references;
  for (const auto& [local_name, form] : kShapeReferences) {
    const std::string predicate = graph::iri(rdf::vocab::kSh, local_name);
    for (const rdf::Term& subject : graph::subjects(shapes, predicate)) {
      for (rdf::Term& value : graph::objects(shapes, subject, predicate)) {
        const Reference kind = form == Reference::Condition ? condition_form(shapes, value) : form;
        if (kind == Reference::Value) {
          // The set merges duplicates, so a shape referenced from many places appears once.
          references.insert(std::move(value));
          continue;
        }
        // A list that cannot be read ends the whole walk with its error.
        auto members = VB_TRY(path::rdf_list(shapes, value));
        for (rdf::Term& member : members) references.insert(std::move(member));
      }
    }
  }
  return references;
}

}  // namespace engine::constraints
