/*
 * Tests for structural::rule, which reads a rule node into a model::ShaclRule with its bodies,
 * conditions, order and deactivated flag. Also tests target_type, which reads an
 * sh:SPARQLTargetType node with its select query, prefixes and parameters. Each test parses Turtle
 * through fixtures::trig, reads one node, and checks either the fields that were read or the exact
 * error kind and message. The case tables fix which inputs fail, and which error comes first when
 * a node has several problems.
 */
#include "engine/structural/rule_reader.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/functions.hpp"
#include "graph_fixtures.hpp"

namespace engine::structural {
namespace {

namespace model = shacl_structural_model;
using fixtures::literal;
using fixtures::term;
using fixtures::trig;

// A default-constructed Functions shared by every read in this file.
const Functions kNoFunctions;

TEST(RuleReader, SparqlRuleHasOneBodyPerConstructAndWinsOverTripleRule) {
  // The node is typed both sh:SPARQLRule and sh:TripleRule. Every expected body is SPARQL, so the
  // sh:subject is never read as an expression. As a node expression that blank node would fail,
  // like the rdfs:comment case in Errors.
  rdf::Dataset shapes = trig(R"(
    ex:R a sh:SPARQLRule, sh:TripleRule ; sh:prefixes ex:P ;
      sh:construct "CONSTRUCT { } WHERE { }" , "c2" , "c3" ;
      sh:subject [ rdfs:comment "never read" ] .
  )");
  auto rule = structural::rule(shapes, term("ex:R"), kNoFunctions);
  ASSERT_TRUE(rule) << rule.error().display();
  EXPECT_EQ(rule->node, term("ex:R"));
  std::vector<std::string> texts;
  // Each of the three sh:construct values becomes its own body, and every body carries the rule's
  // sh:prefixes.
  for (const model::RuleKind& body : rule->bodies) {
    const auto* sparql = std::get_if<model::RuleKind::Sparql>(&body.value);
    ASSERT_NE(sparql, nullptr);
    EXPECT_EQ(sparql->query.prefixes, std::vector{term("ex:P")});
    texts.push_back(sparql->query.text.value());
  }
  // Sorted so the comparison does not depend on the order in which the graph yields the
  // sh:construct values.
  std::ranges::sort(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"CONSTRUCT { } WHERE { }", "c2", "c3"}));
  EXPECT_TRUE(rule->conditions.empty());
  // An absent sh:order stays nullopt, and an absent sh:deactivated reads as false.
  EXPECT_EQ(rule->order, std::nullopt);
  EXPECT_FALSE(rule->deactivated);
}

TEST(RuleReader, TripleRuleReadsItsExpressionsConditionsOrderAndDeactivation) {
  rdf::Dataset shapes = trig(R"(
    ex:R a sh:TripleRule ;
      sh:subject sh:this ; sh:predicate ex:p ; sh:object [ sh:path ex:q ] ;
      sh:order 2.5 ; sh:deactivated true .
  )");
  auto rule = structural::rule(shapes, term("ex:R"), kNoFunctions);
  ASSERT_TRUE(rule) << rule.error().display();
  ASSERT_EQ(rule->bodies.size(), 1u);
  const auto* triple = std::get_if<model::RuleKind::Triple>(&rule->bodies[0].value);
  ASSERT_NE(triple, nullptr);
  // sh:this reads as This, the IRI ex:p as a Constant whose node is ex:p, and the blank node with
  // sh:path as a Path.
  EXPECT_TRUE(
      std::holds_alternative<model::ExpressionKind::This>(triple->rule->subject.kind.value));
  EXPECT_TRUE(
      std::holds_alternative<model::ExpressionKind::Constant>(triple->rule->predicate.kind.value));
  EXPECT_EQ(triple->rule->predicate.node, term("ex:p"));
  EXPECT_TRUE(std::holds_alternative<model::ExpressionKind::Path>(triple->rule->object.kind.value));
  // The order is kept here as the raw typed literal; lowering is what turns it into an Order.
  EXPECT_EQ(rule->order, fixtures::typed("2.5", "xsd:decimal"));
  EXPECT_TRUE(rule->deactivated);
}

TEST(RuleReader, TheThreeTermsAreReadApart) {
  // One blank node as subject and object is no cycle: each term starts its own reading.
  rdf::Dataset shapes = trig(R"(
    ex:R a sh:TripleRule ; sh:subject _:e ; sh:predicate ex:p ; sh:object _:e .
    _:e sh:union (sh:this) .
  )");
  // Only success is checked: reading both the subject and the object from _:e must not fail.
  EXPECT_TRUE(structural::rule(shapes, term("ex:R"), kNoFunctions));
}

TEST(RuleReader, ConditionsFlattenLists) {
  struct Case {
    const char* conditions;  // the object(s) of sh:condition
    std::vector<rdf::Term> expected;
  };
  // Cases cover rdf:nil (empty), an inline list (flattened), a single IRI (kept), a blank-node
  // shape without rdf:first (kept as itself), and a list whose head is an IRI (still flattened).
  const Case cases[] = {
      {"rdf:nil", {}},
      {"(ex:A ex:B)", {term("ex:A"), term("ex:B")}},
      {"ex:A", {term("ex:A")}},
      {"_:shape . _:shape sh:class ex:C", {term("_:shape")}},
      {"ex:L . ex:L rdf:first ex:A ; rdf:rest rdf:nil", {term("ex:A")}},
  };
  for (const Case& c : cases) {
    // The case text follows sh:condition and the statement is closed with " .". Cases containing "
    // . " add triples of their own, such as the class of _:shape or the cells of ex:L.
    rdf::Dataset shapes = trig("ex:R a sh:SPARQLRule ; sh:construct \"c\" ; sh:condition " +
                               std::string(c.conditions) + " .");
    auto rule = structural::rule(shapes, term("ex:R"), kNoFunctions);
    ASSERT_TRUE(rule) << c.conditions << ": " << rule.error().display();
    EXPECT_EQ(rule->conditions, c.expected) << c.conditions;
  }
}

TEST(RuleReader, Errors) {
  struct Case {
    const char* rule;  // Turtle about ex:R
    Error::Kind kind;
    const char* message;
  };
  // A node with sh:construct but no rdf:type gives Unsupported, so the type, not the properties,
  // selects the rule kind. Two sh:subject values name the rule in the error. An invalid blank-node
  // expression fails the whole rule. A list cell with rdf:first but no rdf:rest is malformed. A
  // plain "true" is rejected for sh:deactivated, which needs an xsd:boolean. Two sh:order values
  // are rejected.
  const Case cases[] = {
      {"ex:R a sh:SPARQLRule .", Error::Kind::Invalid,
       "Missing sh:construct on <http://example.org/R>"},
      // Subject, predicate and object are checked in that order.
      {"ex:R a sh:TripleRule ; sh:subject sh:this .", Error::Kind::Invalid,
       "TripleRule requires sh:predicate"},
      {"ex:R a sh:TripleRule ; sh:predicate ex:p ; sh:object ex:o .", Error::Kind::Invalid,
       "TripleRule requires sh:subject"},
      {"ex:R a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p .", Error::Kind::Invalid,
       "TripleRule requires sh:object"},
      {"ex:R a sh:TripleRule ; sh:subject sh:this, ex:a ; sh:predicate ex:p ; sh:object ex:o .",
       Error::Kind::Invalid, "<http://example.org/R> has multiple sh:subject values"},
      {"ex:R a sh:TripleRule ; sh:subject _:s ; sh:predicate ex:p ; sh:object ex:o . "
       "_:s rdfs:comment \"c\" .",
       Error::Kind::Invalid,
       "Node expression _:s requires exactly one known function or expression operator"},
      {"ex:R sh:construct \"c\" ; sh:subject sh:this .", Error::Kind::Unsupported,
       "rule type on <http://example.org/R>"},
      {"ex:R a sh:SPARQLRule ; sh:construct \"c\" ; sh:condition _:c . _:c rdf:first ex:A .",
       Error::Kind::Invalid, "Malformed RDF list at _:c"},
      {"ex:R a sh:SPARQLRule ; sh:construct \"c\" ; sh:order 1, 2 .", Error::Kind::Invalid,
       "<http://example.org/R> has multiple sh:order values"},
      {"ex:R a sh:SPARQLRule ; sh:construct \"c\" ; sh:deactivated \"true\" .",
       Error::Kind::Invalid, "sh:deactivated must be an xsd:boolean on <http://example.org/R>"},
  };
  for (const Case& c : cases) {
    rdf::Dataset shapes = trig(c.rule);
    auto rule = structural::rule(shapes, term("ex:R"), kNoFunctions);
    // Each case must fail, with both the kind and the exact message matching; the Turtle is
    // printed to tell failing cases apart.
    ASSERT_FALSE(rule) << c.rule;
    EXPECT_EQ(rule.error().kind(), c.kind) << c.rule;
    EXPECT_EQ(rule.error().message(), c.message) << c.rule;
  }
}

TEST(TargetTypeReader, ReadsSelectAndParameters) {
  // ex:T is complete, ex:NoSelect lacks sh:select, and ex:BadParameter has no rdf:type but a
  // parameter without sh:path. Called directly on ex:BadParameter, target_type reaches the
  // parameter check, so the type is not required there.
  rdf::Dataset shapes = trig(R"(
    ex:T a sh:SPARQLTargetType ; sh:select "SELECT ?this {}" ; sh:prefixes ex:P ;
      sh:parameter [ sh:path ex:size ; sh:optional true ] .
    ex:NoSelect a sh:SPARQLTargetType ; sh:parameter [ sh:path ex:size ] .
    ex:BadParameter sh:select "SELECT ?this {}" ; sh:parameter [ sh:name "no path" ] .
  )");
  auto type = target_type(shapes, term("ex:T"));
  ASSERT_TRUE(type) << type.error().display();
  EXPECT_EQ(type->node, term("ex:T"));
  EXPECT_EQ(type->select.text, literal("SELECT ?this {}"));
  EXPECT_EQ(type->select.prefixes, std::vector{term("ex:P")});
  ASSERT_EQ(type->parameters.size(), 1u);
  // The parameter path is held as an IRI whose str() is the full expanded form.
  EXPECT_EQ(type->parameters[0].path.str(), "http://example.org/size");
  EXPECT_TRUE(type->parameters[0].optional);
  // Without sh:ask the ask query stays empty, and no reserved terms are collected for this type.
  EXPECT_EQ(type->ask, std::nullopt);
  EXPECT_TRUE(type->reserved_terms.empty());
  EXPECT_EQ(target_type(shapes, term("ex:NoSelect")).error().message(),
            "Missing sh:select on <http://example.org/NoSelect>");
  EXPECT_EQ(target_type(shapes, term("ex:BadParameter")).error().message(),
            "SHACL parameter requires sh:path");
}

}  // namespace
}  // namespace engine::structural
