/*
 * Rejects shapes graphs that use SHACL vocabulary the engine does not implement. check_vocabulary
 * scans the quads once and stops at the first refusal. VocabularyCheck keeps the rdf:type term id
 * and the known nodes converted to term ids, so each quad is judged by id comparisons and list
 * lookups. When advanced is set, function class declarations are refused on any subject. The other
 * checks apply only to known subjects: their SHACL predicates must be listed, and must not be
 * advanced-only unless the flag is set, and the SHACL classes they are typed with must be listed.
 */
#include "engine/compile/vocabulary.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

namespace {

// Parameters of the SHACL features the engine implements: targets, SPARQL, rules, node
// expressions and declarations first, then the core constraint parameters.
// clang-format off
constexpr std::array<std::string_view, 42> kFeaturePredicates = {
    "targetNode", "targetClass", "targetSubjectsOf", "targetObjectsOf", "target", "select",
    "prefixes", "property", "path", "minCount", "maxCount", "hasValue", "message", "severity",
    "deactivated", "order", "rule", "condition", "construct", "name", "description", "group",
    "defaultValue", "nodeKind", "optional", "parameter", "validator", "nodeValidator",
    "propertyValidator", "ask", "labelTemplate", "label", "keyParameter", "returnType",
    "subject", "predicate", "object", "expression", "filterShape", "nodes", "union",
    "intersection"};

constexpr std::array<std::string_view, 33> kConstraintPredicates = {
    "sparql", "minCount", "maxCount", "hasValue", "class", "datatype", "nodeKind",
    "minExclusive", "minInclusive", "maxExclusive", "maxInclusive", "minLength", "maxLength",
    "pattern", "flags", "languageIn", "uniqueLang", "equals", "disjoint", "lessThan",
    "lessThanOrEquals", "in", "closed", "ignoredProperties", "node", "not", "and", "or", "xone",
    "qualifiedValueShape", "qualifiedMinCount", "qualifiedMaxCount",
    "qualifiedValueShapesDisjoint"};

constexpr std::array<std::string_view, 4> kAdvancedPredicates = {
    "rule", "target", "construct", "condition"};

constexpr std::array<std::string_view, 14> kClasses = {
    "NodeShape", "PropertyShape", "Parameter", "ConstraintComponent", "SPARQLConstraint",
    "SPARQLConstraintObject", "SPARQLTarget", "SPARQLTargetType", "TargetType", "SPARQLRule",
    "TripleRule", "SPARQLFunction", "SPARQLSelectValidator", "SPARQLAskValidator"};

constexpr std::array<std::string_view, 3> kFunctionClasses = {
    "Function", "JSFunction", "SHACLFunction"};
// clang-format on

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  // A linear scan; the lists hold a few dozen names and are consulted for each quad.
  return std::ranges::find(names, name) != names.end();
}

// The local name of a SHACL IRI; none for any other term.
std::optional<std::string_view> shacl_name(rdf::TermView term) {
  // A prefix match is enough, so an IRI made of the SHACL namespace followed by NodeShape yields
  // NodeShape.
  if (!term.is_iri() || !term.value.starts_with(rdf::vocab::kSh)) return std::nullopt;
  return term.value.substr(rdf::vocab::kSh.size());
}

Error refused(std::string message) {
  return Error::unsupported(std::move(message));
}

std::optional<Error> check_predicate(std::string_view name, rdf::TermView subject, bool advanced) {
  // A name found in neither list is refused, and the offending subject is written into the
  // message; for example, an unlisted sh: predicate on a shape fails here.
  if (!listed(kFeaturePredicates, name) && !listed(kConstraintPredicates, name)) {
    return refused("sh:" + std::string(name) + " on " + rdf::to_ntriples(subject));
  }
  // Every advanced-only name also appears in kFeaturePredicates, so this second test is what gates
  // those names on the flag.
  if (!advanced && listed(kAdvancedPredicates, name)) {
    return refused("sh:" + std::string(name) + " requires advanced=True");
  }
  return std::nullopt;
}

class VocabularyCheck {
 public:
  VocabularyCheck(const rdf::Dataset& shapes, bool advanced, const rdf::HashSet<rdf::Term>& known)
      : shapes_(shapes),
        advanced_(advanced),
        type_(shapes.find(rdf::TermView::iri(rdf::vocab::kRdfType))) {
    for (const rdf::Term& node : known) {
      // A known node absent from the dataset has no id and cannot be the subject of any quad, so
      // it is dropped.
      if (const auto id = shapes.find(node)) known_.insert(*id);
    }
  }

  std::optional<Error> check(const rdf::QuadIds& quad) const {
    const bool typed = quad.p == type_;
    // A class name is taken only from rdf:type quads whose object is a SHACL IRI.
    const auto class_name = typed ? shacl_name(shapes_.term(quad.o)) : std::nullopt;
    // Function declarations are refused wherever they stand, shape or not.
    if (advanced_ && class_name && listed(kFunctionClasses, *class_name)) {
      return refused("sh:" + std::string(*class_name));
    }
    // Every check below concerns known subjects only; statements about any other node pass.
    if (!known_.contains(quad.s)) return std::nullopt;
    // Predicates outside the SHACL namespace are never refused here.
    if (const auto name = shacl_name(shapes_.term(quad.p))) {
      if (auto offence = check_predicate(*name, shapes_.term(quad.s), advanced_)) return offence;
    }
    // Without advanced, a function class on a known subject is refused by this test too, because
    // kClasses does not list it.
    if (class_name && !listed(kClasses, *class_name)) {
      return refused("sh:" + std::string(*class_name));
    }
    return std::nullopt;
  }

 private:
  const rdf::Dataset& shapes_;
  bool advanced_;
  std::optional<rdf::TermId> type_;
  rdf::HashSet<rdf::TermId> known_;
};

}  // namespace

Result<void> check_vocabulary(const rdf::Dataset& shapes, bool advanced,
                              const rdf::HashSet<rdf::Term>& known) {
  const VocabularyCheck vocabulary(shapes, advanced, known);
  // The first refusal ends the scan, so at most one error is reported.
  rdf::QuadCursor cursor = shapes.all();
  rdf::QuadIds quad;
  while (cursor.next(quad)) {
    if (auto offence = vocabulary.check(quad)) return fail(std::move(*offence));
  }
  return {};
}

}  // namespace engine::compile
