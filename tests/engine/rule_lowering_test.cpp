/*
 * Tests for lower_rule, which turns a rule read by the structural reader into its compiled form:
 * the node, a triple flag or one NativeQuery per SPARQL body, a parsed Order, the deactivation
 * flag, and conditions mapped to shape indices through a ShapeIndex. Each test reads a rule from
 * one shared TriG graph through read(). It may then edit the read rule by adding bodies, an order
 * or conditions, and lowers it against the fixed index(). The last test goes through
 * CompiledShapes::compile_with_namespaces to check that a whole shapes graph keeps every
 * sh:construct value and every condition.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/compile/rule.hpp"
#include "engine/functions/functions.hpp"
#include "engine/structural/rule_reader.hpp"
#include "graph_fixtures.hpp"

namespace engine::compile {
namespace {

namespace model = shacl_structural_model;
using fixtures::term;

const rdf::Dataset& shapes() {
  // Built once as a function-local static, so read() and every lower_rule call see the same
  // dataset the rules were read from. ex:Select holds a non-CONSTRUCT query, and ex:Triple carries
  // a filter shape plus two conditions that must be resolved through the index.
  static const rdf::Dataset graph = fixtures::trig(R"(
    ex:First a sh:SPARQLRule ; sh:construct "CONSTRUCT { $this <http://example.org/first> 1 } WHERE {}" .
    ex:Second a sh:SPARQLRule ; sh:construct "CONSTRUCT { $this <http://example.org/second> 2 } WHERE {}" .
    ex:Select a sh:SPARQLRule ; sh:construct "SELECT * {}" .
    ex:Triple a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ;
      sh:object [ sh:filterShape ex:F ; sh:nodes sh:this ] ;
      sh:condition ex:C1 , ex:C2 ; sh:order 2.5 ; sh:deactivated true .
  )");
  return graph;
}

model::ShaclRule read(const char* node) {
  // A failed read is recorded as a test failure with its error text. A default ShaclRule is then
  // returned, so the calling test still runs and fails on its own checks.
  auto rule = structural::rule(shapes(), term(node), Functions());
  EXPECT_TRUE(rule) << rule.error().display();
  return rule ? std::move(*rule) : model::ShaclRule();
}

const ShapeIndex& index() {
  // The indices (ex:C1 is 7, ex:C2 is 2) do not follow declaration order, so an expected result of
  // {7, 2} shows that conditions take their values from this map, not from their positions.
  static const ShapeIndex shape_index{{term("ex:F"), 4}, {term("ex:C1"), 7}, {term("ex:C2"), 2}};
  return shape_index;
}

// The predicate of a CONSTRUCT query's one template triple.
rdf::Term template_predicate(const NativeQuery& query) {
  const auto& triples = query.query().construct_template;
  EXPECT_EQ(triples.size(), 1u);
  // An empty Term is returned when the template is empty or its predicate is not held as an
  // rdf::Term, so the caller's comparison fails instead of dereferencing nothing.
  if (triples.empty()) return rdf::Term();
  const auto* predicate = std::get_if<rdf::Term>(&triples.front().predicate);
  return predicate ? *predicate : rdf::Term();
}

TEST(RuleLowering, TripleRule) {
  const model::ShaclRule read_rule = read("ex:Triple");
  auto lowered = lower_rule(shapes(), read_rule, index(), {});
  ASSERT_TRUE(lowered) << lowered.error().display();
  EXPECT_EQ(lowered->node, term("ex:Triple"));
  EXPECT_TRUE(lowered->triple);
  EXPECT_TRUE(lowered->queries.empty());
  // The decimal literal 2.5 read from sh:order is expected to become the same Order that parsing
  // "2.5" gives.
  EXPECT_EQ(lowered->order, *Order::parse("2.5"));
  EXPECT_TRUE(lowered->deactivated);
  // Conditions become indices, in the reader's order.
  ASSERT_EQ(read_rule.conditions.size(), 2u);
  // With index() this is {7, 2}: ex:C1 then ex:C2, as the reader listed them.
  EXPECT_EQ(lowered->conditions, (std::vector<std::size_t>{index().at(read_rule.conditions[0]),
                                                           index().at(read_rule.conditions[1])}));
}

TEST(RuleLowering, OneQueryPerSparqlBodyInOrder) {
  model::ShaclRule rule = read("ex:Second");
  // Appending ex:First's body after ex:Second's gives bodies [second, first]. The queries are
  // expected in that same order, not sorted by node.
  rule.bodies.push_back(read("ex:First").bodies.front());
  auto lowered = lower_rule(shapes(), std::move(rule), index(), {});
  ASSERT_TRUE(lowered) << lowered.error().display();
  EXPECT_FALSE(lowered->triple);
  ASSERT_EQ(lowered->queries.size(), 2u);
  EXPECT_EQ(template_predicate(lowered->queries[0]), term("ex:second"));
  EXPECT_EQ(template_predicate(lowered->queries[1]), term("ex:first"));
  // Without sh:order the rule gets the default-constructed Order.
  EXPECT_EQ(lowered->order, Order());
  EXPECT_FALSE(lowered->deactivated);
}

// Errors come in the order bodies, order, conditions.
TEST(RuleLowering, Refusals) {
  // second_triple_body duplicates the rule's first body, order replaces sh:order, and
  // extra_condition appends a condition that index() does not know.
  struct Case {
    const char* rule;
    bool second_triple_body;
    std::optional<rdf::Term> order;
    std::optional<rdf::Term> extra_condition;
    const char* message;
  };
  const rdf::Term bad_order = fixtures::literal("1");
  const rdf::Term unknown = term("ex:Unknown");
  // Cases stack several faults to show which error is reported first. ex:Triple with two bodies, a
  // bad order and an unknown condition still reports the bodies error. A literal made by
  // fixtures::literal("1") is expected to be rejected as not numeric. "1.5." typed xsd:decimal
  // instead reaches the parse step and gets the invalid-order message.
  const Case cases[] = {
      {"ex:Triple", true, std::nullopt, std::nullopt, "Multiple TripleRule bodies"},
      {"ex:Triple", true, bad_order, unknown, "Multiple TripleRule bodies"},
      {"ex:Select", false, bad_order, unknown, "SPARQL query must be CONSTRUCT"},
      {"ex:First", false, bad_order, unknown,
       "sh:order must be numeric on <http://example.org/First>"},
      {"ex:First", false, fixtures::typed("1.5.", "xsd:decimal"), unknown,
       "Invalid sh:order on <http://example.org/First>"},
      {"ex:First", false, std::nullopt, unknown, "Unknown condition shape"},
      {"ex:Triple", false, std::nullopt, unknown, "Unknown condition shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    model::ShaclRule rule = read(c.rule);
    // A copy of the first body makes two bodies, which for ex:Triple means two TripleRule bodies.
    if (c.second_triple_body) rule.bodies.push_back(rule.bodies.front());
    if (c.order) rule.order = c.order;
    if (c.extra_condition) rule.conditions.push_back(*c.extra_condition);
    auto lowered = lower_rule(shapes(), std::move(rule), index(), {});
    ASSERT_FALSE(lowered);
    EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(lowered.error().message(), c.message);
  }
  // The expressions of a triple body resolve their filter shapes through the index.
  auto unresolved = lower_rule(shapes(), read("ex:Triple"), ShapeIndex{}, {});
  // With an empty ShapeIndex, ex:Triple's two conditions are unknown too. The expected error is
  // still the filter-shape one, so body expressions are resolved before conditions are looked up.
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().message(), "Unknown filter shape");
}

// Through compilation: each sh:construct value of a rule becomes one query, and every condition
// is a shape.
TEST(RuleLowering, CompiledRulesKeepEveryBodyAndCondition) {
  // Here sh:condition is an RDF list, not repeated values as in shapes().
  auto compiled = CompiledShapes::compile_with_namespaces(fixtures::trig(R"(
    ex:S a sh:NodeShape ; sh:rule ex:R .
    ex:R a sh:SPARQLRule ; sh:condition ( ex:C1 ex:C2 ) ;
      sh:construct "CONSTRUCT { $this <http://example.org/a> 1 } WHERE {}" ,
                   "CONSTRUCT { $this <http://example.org/b> 2 } WHERE {}" .
  )"),
                                                          true, true, {});
  ASSERT_TRUE(compiled) << compiled.error().display();
  // The ASSERT on the node guards the assumption that ex:S is the last compiled shape.
  const Shape& shape = compiled->shapes().back();
  ASSERT_EQ(shape.node, term("ex:S"));
  ASSERT_EQ(shape.rules.size(), 1u);
  const Rule& rule = shape.rules.front();
  ASSERT_EQ(rule.queries.size(), 2u);
  // Compared as sets, so the test does not depend on which sh:construct value becomes the first
  // query.
  EXPECT_EQ((std::set<rdf::Term>{template_predicate(rule.queries[0]),
                                 template_predicate(rule.queries[1])}),
            (std::set<rdf::Term>{term("ex:a"), term("ex:b")}));
  // ex:C1 and ex:C2 are shapes 0 and 1, listed in list order.
  EXPECT_EQ(rule.conditions, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace engine::compile
