/*
 * Tests the constraint reader, which turns the SHACL parameters on one shape node ex:S into a list
 * of Component values, and shape_references, which collects every node that other shapes point at
 * as a shape. Each reader test writes Turtle about ex:S, loads it with the trig fixture and calls
 * read through read_s. A flag says whether ex:S counts as a property shape, which decides whether
 * parameters such as sh:minCount are allowed. Successful reads are checked for the order and
 * content of the components. Failing reads are checked for the Invalid error kind and the exact
 * message text.
 */
#include "engine/constraints/reader.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::constraints {
namespace {

namespace model = shacl_structural_model;
using fixtures::blank;
using fixtures::term;
using fixtures::trig;
using model::Component;

// XML Schema namespace, joined with local names to build expected datatype IRIs such as
// xsd:integer and xsd:string.
const std::string kXsd = "http://www.w3.org/2001/XMLSchema#";

// Dereferences the parse result with no check, so it only suits IRIs the tests write out
// themselves.
model::Iri iri(const std::string& text) {
  return *model::Iri::parse(text);
}
// Builds an IRI in the fixtures' example namespace, so ex_iri("C") is the IRI that the Turtle ex:C
// reads as.
model::Iri ex_iri(const char* local) {
  return iri(std::string(fixtures::kEx) + local);
}
// The form a bare Turtle number takes, so 2 in a shape is expected as "2"^^xsd:integer.
rdf::Term integer_literal(const char* lexical) {
  return rdf::Term::typed(lexical, kXsd + "integer");
}
// A path of one predicate, the value expected for property-pair parameters such as sh:equals and
// sh:lessThan.
model::ShaclPath pred(const char* local) {
  return {model::ShaclPath::Predicate{ex_iri(local)}};
}

// Loads a fresh dataset for each call, so no case sees another's triples. is_property tells the
// reader whether ex:S is a property shape.
Result<std::vector<Component>> read_s(const std::string& shape_turtle, bool is_property) {
  rdf::Dataset shapes = trig(shape_turtle);
  return read(shapes, term("ex:S"), is_property);
}

// A type and a target are not constraint parameters, so the read succeeds with an empty list
// rather than failing.
TEST(ConstraintReader, NoParametersNoComponents) {
  auto components = read_s("ex:S a sh:NodeShape ; sh:targetClass ex:C .", false);
  ASSERT_TRUE(components);
  EXPECT_TRUE(components->empty());
}

TEST(ConstraintReader, ReadsEveryParameterInItsFixedOrder) {
  // Written in reverse of the reading order, so the order comes from the reader, not the text.
  auto components = read_s(R"(
    ex:S sh:path ex:p ;
      sh:closed false ; sh:ignoredProperties (rdf:type) ;
      sh:qualifiedValueShape ex:Q ; sh:qualifiedMinCount 1 ; sh:qualifiedValueShapesDisjoint true ;
      sh:xone (ex:X1) ; sh:or (ex:O1 ex:O2) ; sh:and (ex:A1) ; sh:not ex:N ;
      sh:node ex:Nd ;
      sh:lessThanOrEquals ex:lte ; sh:lessThan ex:lt ; sh:disjoint ex:dis ; sh:equals ex:eq ;
      sh:in (ex:i1 "i2") ; sh:uniqueLang true ; sh:languageIn ("EN-us" "de") ;
      sh:pattern "^a" ; sh:flags "i" ;
      sh:maxLength 5 ; sh:minLength 1 ;
      sh:maxInclusive 9 ; sh:maxExclusive 10 ; sh:minInclusive 0 ; sh:minExclusive -1 ;
      sh:nodeKind sh:BlankNodeOrIRI ; sh:datatype xsd:string ; sh:class ex:C ;
      sh:hasValue ex:v ; sh:maxCount 2 ; sh:minCount "abc" .
  )",
                           true);
  // display() is only streamed when the assertion fails, so a failed read shows the reader's
  // message in the log.
  ASSERT_TRUE(components) << components.error().display();
  // The reader keeps terms as written: sh:minCount "abc" stays a plain literal, and "EN-us" keeps
  // its case. sh:qualifiedMaxCount is absent, so it reads as nullopt, and the ignored-properties
  // list becomes a vector of IRIs.
  const std::vector<Component> expected = {
      {Component::MinCount{rdf::Term::literal("abc")}},
      {Component::MaxCount{integer_literal("2")}},
      {Component::HasValue{term("ex:v")}},
      {Component::Class{ex_iri("C")}},
      {Component::Datatype{iri(kXsd + "string")}},
      {Component::NodeKind{{model::NodeKind::BlankNodeOrIri}}},
      {Component::MinExclusive{integer_literal("-1")}},
      {Component::MinInclusive{integer_literal("0")}},
      {Component::MaxExclusive{integer_literal("10")}},
      {Component::MaxInclusive{integer_literal("9")}},
      {Component::MinLength{integer_literal("1")}},
      {Component::MaxLength{integer_literal("5")}},
      {Component::Pattern{"^a", "i"}},
      {Component::LanguageIn{{"EN-us", "de"}}},
      {Component::UniqueLang{true}},
      {Component::In{{term("ex:i1"), rdf::Term::literal("i2")}}},
      {Component::Equals{pred("eq")}},
      {Component::Disjoint{pred("dis")}},
      {Component::LessThan{pred("lt")}},
      {Component::LessThanOrEquals{pred("lte")}},
      {Component::Node{term("ex:Nd")}},
      {Component::Not{term("ex:N")}},
      {Component::And{{term("ex:A1")}}},
      {Component::Or{{term("ex:O1"), term("ex:O2")}}},
      {Component::Xone{{term("ex:X1")}}},
      {Component::QualifiedValueShape{term("ex:Q"), integer_literal("1"), std::nullopt, true}},
      {Component::Closed{{iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type")}, false}},
  };
  // Sizes are compared first, so the indexed loop below cannot read past the end of either vector.
  ASSERT_EQ(components->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Comparing index by index, with the index in the message, points at the first component that
    // is out of place.
    EXPECT_EQ((*components)[i], expected[i]) << "component " << i;
  }
}

// Each value of a repeated parameter becomes its own component, and the two sh:and lists give two
// And components.
TEST(ConstraintReader, ManyValuedParametersGiveOneComponentPerValue) {
  // sh:pattern takes a language-tagged value and an xsd:integer value here, although sh:flags with
  // a language tag is refused in BadShapes.
  auto components = read_s(R"(
    ex:S sh:pattern "a", "b"@en, "c"^^xsd:integer ; sh:and (ex:A), (ex:B) ;
      sh:qualifiedMinCount 2 ; sh:uniqueLang false ; sh:closed true .
  )",
                           false);
  ASSERT_TRUE(components) << components.error().display();
  // Patterns are sorted before the comparison, because the test does not fix the order among
  // values of one parameter.
  std::vector<std::string> patterns;
  int ands = 0;
  for (const Component& c : *components) {
    if (const auto* p = std::get_if<Component::Pattern>(&c.value)) {
      EXPECT_EQ(p->flags, std::nullopt);
      patterns.push_back(p->pattern);
    }
    ands += std::holds_alternative<Component::And>(c.value);
  }
  std::sort(patterns.begin(), patterns.end());
  EXPECT_EQ(patterns, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ands, 2);
  // A qualified count without a qualified value shape, and uniqueLang false, add nothing.
  EXPECT_EQ(components->size(), 6u);
  // The 6 is three Pattern, two And and one Closed component. Closed comes last and has an empty
  // ignored list, since no sh:ignoredProperties is given.
  EXPECT_EQ(components->back(), (Component{Component::Closed{{}, true}}));
}

// Each case pairs Turtle about ex:S and the property flag with the exact Invalid message the
// reader must return.
TEST(ConstraintReader, BadShapes) {
  struct Case {
    const char* shape;  // Turtle about ex:S
    // Several cases depend on this flag, for example sh:minCount, which is refused on a node shape
    // and read on a property shape.
    bool is_property;
    // Compared with message(), which has no display prefix.
    const char* message;
  };
  // The cases cover term-kind errors per parameter, repeated single-valued parameters (which name
  // ex:S by its full IRI), malformed and cyclic RDF lists, and parameters that need a companion.
  const Case cases[] = {
      {"ex:S sh:minCount 1 .", false, "sh:minCount requires a property shape"},
      {"ex:S sh:maxCount 1 .", false, "sh:maxCount requires a property shape"},
      {"ex:S sh:minCount 1, 2 .", true, "<http://example.org/S> has multiple sh:minCount values"},
      {"ex:S sh:class \"C\" .", false, "sh:class requires an IRI"},
      {"ex:S sh:datatype _:d .", false, "sh:datatype requires an IRI"},
      {"ex:S sh:datatype xsd:string, xsd:integer .", false,
       "<http://example.org/S> has multiple sh:datatype values"},
      {"ex:S sh:nodeKind \"IRI\" .", false, "sh:nodeKind requires an IRI"},
      {"ex:S sh:nodeKind sh:IRIOrBlankNode .", false,
       "Invalid sh:nodeKind <http://www.w3.org/ns/shacl#IRIOrBlankNode>"},
      {"ex:S sh:minInclusive ex:five .", false, "sh:minInclusive requires a literal"},
      {"ex:S sh:maxExclusive _:b .", false, "sh:maxExclusive requires a literal"},
      {"ex:S sh:flags \"i\"@en .", false, "sh:flags requires an xsd:string"},
      {"ex:S sh:pattern ex:p .", false, "sh:pattern requires a literal"},
      {"ex:S sh:languageIn (\"en\" \"de\"@en) .", false, "sh:languageIn requires an xsd:string"},
      {"ex:S sh:languageIn \"en\" .", false, "Expected a shape IRI or blank node, got \"en\""},
      {"ex:S sh:uniqueLang true .", false, "sh:uniqueLang requires a property shape"},
      {"ex:S sh:uniqueLang \"true\" .", true,
       "sh:uniqueLang must be an xsd:boolean on <http://example.org/S>"},
      {"ex:S sh:in \"a\" .", false, "Expected a shape IRI or blank node, got \"a\""},
      {"ex:S sh:in _:l . _:l rdf:first ex:a .", false, "Malformed RDF list at _:l"},
      {"ex:S sh:lessThan ex:q .", false, "sh:lessThan requires a property shape"},
      {"ex:S sh:lessThanOrEquals ex:q .", false, "sh:lessThanOrEquals requires a property shape"},
      {"ex:S sh:equals _:q .", false, "equals requires an IRI"},
      {"ex:S sh:lessThan \"q\" .", true, "lessThan requires an IRI"},
      {"ex:S sh:and \"a\" .", false, "Expected a shape IRI or blank node, got \"a\""},
      {"ex:S sh:xone _:l . _:l rdf:first ex:A ; rdf:rest _:l .", false, "Cyclic RDF list at _:l"},
      {"ex:S sh:qualifiedValueShape ex:Q .", false,
       "sh:qualifiedValueShape requires a property shape"},
      {"ex:S sh:qualifiedMinCount \"x\" .", false,
       "Invalid integer parameter sh:qualifiedMinCount: \"x\""},
      {"ex:S sh:qualifiedMaxCount 1.5 .", false,
       "Invalid integer parameter sh:qualifiedMaxCount: "
       "\"1.5\"^^<http://www.w3.org/2001/XMLSchema#decimal>"},
      {"ex:S sh:qualifiedValueShape ex:Q ; sh:qualifiedValueShapesDisjoint 1 .", true,
       "sh:qualifiedValueShapesDisjoint must be an xsd:boolean on <http://example.org/S>"},
      {"ex:S sh:ignoredProperties (rdf:type) .", false, "sh:ignoredProperties requires sh:closed"},
      {"ex:S sh:closed true ; sh:ignoredProperties (\"p\") .", false,
       "sh:ignoredProperties requires an IRI"},
      {"ex:S sh:closed \"yes\"^^xsd:boolean .", false,
       "Invalid sh:closed boolean on <http://example.org/S>"},
      // The first failing parameter in reading order wins.
      {"ex:S sh:closed \"x\" ; sh:minCount 1 .", false, "sh:minCount requires a property shape"},
  };
  for (const Case& c : cases) {
    auto components = read_s(c.shape, c.is_property);
    // Inside the loop, ASSERT_FALSE ends the whole test on a success, so error() is never read
    // from a successful result.
    ASSERT_FALSE(components) << c.shape;
    EXPECT_EQ(components.error().kind(), Error::Kind::Invalid) << c.shape;
    EXPECT_EQ(components.error().message(), c.message) << c.shape;
  }
}

// Inputs the reader must accept: an unreadable sh:maxLength next to sh:minLength, and
// sh:uniqueLang false on a node shape. The others are sh:flags without sh:pattern, empty lists
// written as rdf:nil, property-pair parameters other than sh:lessThan on a node shape, and a
// non-integer sh:minCount.
TEST(ConstraintReader, AcceptedEdgeCases) {
  const std::pair<const char*, bool> cases[] = {
      {"ex:S sh:minLength 1 ; sh:maxLength \"x\" .", false},
      {"ex:S sh:uniqueLang false .", false},
      {"ex:S sh:flags \"i\" .", false},
      {"ex:S sh:in rdf:nil .", false},
      {"ex:S sh:closed false ; sh:ignoredProperties rdf:nil .", false},
      {"ex:S sh:equals ex:q ; sh:disjoint ex:r .", false},
      {"ex:S sh:minCount \"abc\" .", true},
  };
  for (const auto& [shape, is_property] : cases) {
    auto components = read_s(shape, is_property);
    // error() is only streamed when the check fails, which is exactly when the result holds an
    // error.
    EXPECT_TRUE(components) << shape << ": " << components.error().display();
  }
}

// shape_references scans the whole shapes dataset. For list-valued parameters it returns the list
// members, not the list cells such as _:orList.
TEST(ShapeReferences, CollectsShapesNotListNodes) {
  rdf::Dataset shapes = trig(R"(
    ex:S sh:property ex:P ; sh:node ex:N ; sh:not _:not ;
      sh:or _:orList ; sh:and (ex:A1 ex:A2) ; sh:xone (ex:X) .
    _:orList rdf:first ex:O1 ; rdf:rest (ex:O2) .
    ex:P sh:qualifiedValueShape ex:Q .
    ex:R1 sh:condition (ex:C1 ex:C2) .
    ex:R2 sh:condition ex:C3 .
    ex:R3 sh:condition rdf:nil .
  )");
  auto references = shape_references(shapes);
  ASSERT_TRUE(references) << references.error().display();
  // ex:S and ex:R1 are absent because nothing refers to them as shapes. rdf:nil under sh:condition
  // adds nothing, while the non-list value ex:C3 is taken as one shape.
  EXPECT_EQ(*references,
            (rdf::HashSet<rdf::Term>{term("ex:P"), term("ex:N"), blank("not"), term("ex:O1"),
                                     term("ex:O2"), term("ex:A1"), term("ex:A2"), term("ex:X"),
                                     term("ex:Q"), term("ex:C1"), term("ex:C2"), term("ex:C3")}));

  // A literal where a shape list belongs makes the whole scan fail, with the reader's message for
  // that case.
  auto broken = shape_references(trig("ex:S sh:or \"x\" ."));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "Expected a shape IRI or blank node, got \"x\"");
}

}  // namespace
}  // namespace engine::constraints
