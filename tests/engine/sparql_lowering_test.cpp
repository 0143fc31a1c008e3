/*
 * Tests how lower_validator and lower turn SHACL SPARQL validator and constraint records into
 * SparqlConstraint values. The Lowering record builds a SELECT or ASK validator from text, an
 * optional path, parameter bindings and messages. Each test checks either the exact kind and
 * message of a refusal, or the projection, flags and printed algebra of the lowered query. The
 * areas covered are query form and datatype, projection of ?this, prebound names, $PATH placement,
 * forbidden and unsupported keywords, caller prefixes, $shapesGraph detection and the nesting
 * limit.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sparql/constraint_query.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "graph_fixtures.hpp"
#include "query/printer.hpp"
#include "small_stack.hpp"

namespace engine::sparql {
namespace {

namespace model = shacl_structural_model;
using fixtures::iri;
using fixtures::literal;
using fixtures::term;
using fixtures::typed;

// An empty shapes graph; no case here reads prefix declarations or other shape data from it.
const rdf::Dataset kShapes;
// Only ex: is declared, so a query using any other prefix fails to parse, as
// ParseErrorsCarryTheParsersMessage shows.
const std::vector<std::pair<std::string, std::string>> kNamespaces{{"ex", "http://example.org/"}};

// One lowering request. Aggregate initialisation lets a case give only the leading fields, for
// example {literal(text), true} for an ASK.
struct Lowering {
  rdf::Term text;
  bool ask = false;
  const Path* path = nullptr;
  Bindings bindings = {};
  std::vector<rdf::Term> messages = {};

  Result<SparqlConstraint> run() const {
    model::SparqlQuery query{text, {}};
    model::SparqlSelectOrAsk tagged =
        ask ? model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Ask{std::move(query)}}
            : model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Select{std::move(query)}};
    return lower_validator(kShapes, {term("ex:V"), std::move(tagged), messages, {}}, path, bindings,
                           false, "http://example.org/C", kNamespaces);
  }
};

// Shorthand for a plain-literal SELECT with no path, bindings or messages.
Result<SparqlConstraint> select(std::string_view text) {
  return Lowering{literal(text)}.run();
}
// Same as select, but builds an ASK validator.
Result<SparqlConstraint> ask(std::string_view text) {
  return Lowering{literal(text), true}.run();
}

// The path ex:a/ex:b, for cases that need $PATH to be allowed at all.
const Path kSequence(Path::Sequence{
    {Path(Path::Predicate{iri("ex:a")}), Path(Path::Predicate{iri("ex:b")})}});

std::vector<std::string> names(const std::vector<query::Variable>& variables) {
  std::vector<std::string> out;
  for (const auto& variable : variables) out.push_back(variable.name);
  return out;
}

// The variables of the lowered query's outer projection, which are the solutions' columns.
std::vector<std::string> projection(const SparqlConstraint& constraint) {
  // std::get requires the lowered query's top pattern to be a projection.
  return names(std::get<query::Project>(constraint.query.query().pattern.value).variables);
}

// Each case must fail with the given kind and exact message. A wrong datatype or query form, $PATH
// misuse and non-literal messages are Invalid. Breaking the constraint rules, such as a missing
// ?this, rebinding a prebound name, or using MINUS, VALUES or SERVICE, is a ValidationFailure.
// LATERAL and FROM are Unsupported.
TEST(SparqlLowering, Refusals) {
  struct Case {
    Lowering lowering;
    Error::Kind kind;
    const char* message;
  };
  using K = Error::Kind;
  // A literal with this datatype is not an xsd:string, so the first case is refused on its
  // datatype alone.
  const std::string any_uri = "http://www.w3.org/2001/XMLSchema#anyURI";
  const Case cases[] = {
      {{rdf::Term::typed("SELECT ?this {}", any_uri)},
       K::Invalid,
       "sh:select requires an xsd:string"},
      {{rdf::Term::tagged("ASK {}", "en"), true}, K::Invalid, "sh:select requires an xsd:string"},
      {{iri("ex:query")}, K::Invalid, "sh:select requires an xsd:string"},
      {{literal("SELECT ?this WHERE {}"), true}, K::Invalid, "sh:ask requires ASK"},
      {{literal("ASK {}")}, K::Invalid, "sh:select requires SELECT"},
      {{literal("SELECT ?value WHERE { ?value ?p ?o }")},
       K::ValidationFailure,
       "Every SELECT in a SPARQL constraint must project ?this"},
      {{literal("SELECT ?this WHERE { { SELECT ?x WHERE { ?x ?p ?o } } }")},
       K::ValidationFailure,
       "Every SELECT in a SPARQL constraint must project ?this"},
      {{literal("SELECT ?this WHERE { FILTER EXISTS { SELECT ?x { ?x ?p ?o } } }")},
       K::ValidationFailure,
       "Every SELECT in a SPARQL constraint must project ?this"},
      {{literal("SELECT ?this WHERE { BIND(1 AS ?this) }")},
       K::ValidationFailure,
       "SPARQL cannot rebind prebound variable ?this"},
      {{literal("ASK { BIND(1 AS ?value) }"), true},
       K::ValidationFailure,
       "SPARQL cannot rebind prebound variable ?value"},
      {{literal("SELECT ?this (COUNT(*) AS ?currentShape) { ?this ?p ?o } GROUP BY ?this")},
       K::ValidationFailure,
       "SPARQL cannot rebind prebound variable ?currentShape"},
      {{literal("SELECT ?this { BIND(2 AS ?max) }"), false, nullptr, {{{"max"}, literal("1")}}},
       K::ValidationFailure,
       "SPARQL cannot rebind prebound variable ?max"},
      {{literal("SELECT ?this { ?this $PATH ?v }")}, K::Invalid, "$PATH requires a property shape"},
      {{literal("SELECT ?this { FILTER(BOUND($PATH)) }")},
       K::Invalid,
       "$PATH is only valid in predicate position"},
      {{literal("SELECT ?this { ?this ?p $PATH }"), false, &kSequence},
       K::Invalid,
       "$PATH is only valid in predicate position"},
      {{literal("SELECT ?this { $PATH ?p ?o }"), false, &kSequence},
       K::Invalid,
       "$PATH is only valid in predicate position"},
      {{literal("SELECT ?this $PATH {}"), false, &kSequence},
       K::Invalid,
       "$PATH is only valid in predicate position"},
      {{literal("SELECT ?this { BIND(1 AS $PATH) }"), false, &kSequence},
       K::Invalid,
       "$PATH is only valid in predicate position"},
      {{literal("SELECT ?this { ?this ex:p ?o MINUS { ?this ex:q ?o } }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use MINUS"},
      {{literal("SELECT ?this { FILTER NOT EXISTS { ?this ex:p ?o MINUS { ?o ex:q ?o } } }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use MINUS"},
      {{literal("SELECT ?this { VALUES ?o { 1 } }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use VALUES"},
      {{literal("SELECT ?this { ?this ex:p ?o } VALUES ?o { 1 }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use VALUES"},
      {{literal("SELECT ?this { SERVICE <http://example.org/s> { ?this ex:p ?o } }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use SERVICE"},
      {{literal("SELECT ?this { ?this ex:p ?o LATERAL { ?o ex:q ?r } }")},
       K::Unsupported,
       "SPARQL LATERAL extension"},
      {{literal("SELECT ?this FROM <http://example.org/g> { ?this ex:p ?o }")},
       K::Unsupported,
       "SPARQL FROM dataset clauses"},
      {{literal("ASK FROM NAMED <http://example.org/g> { ?this ex:p ?o }"), true},
       K::Unsupported,
       "SPARQL FROM dataset clauses"},
      // The pattern is checked before the dataset clause, and the query before the messages.
      {{literal("SELECT ?this FROM <http://example.org/g> { MINUS { ?this ex:p ?o } }")},
       K::ValidationFailure,
       "SPARQL constraints cannot use MINUS"},
      {{literal("SELECT ?this { BIND(1 AS ?this) }"), false, nullptr, {}, {iri("ex:m")}},
       K::ValidationFailure,
       "SPARQL cannot rebind prebound variable ?this"},
      {{literal("SELECT ?this {}"), false, nullptr, {}, {literal("ok"), iri("ex:m")}},
       K::Invalid,
       "sh:message requires literals"},
  };
  // The term's value is attached to each failure, so the failing case can be identified.
  for (const Case& c : cases) {
    auto lowered = c.lowering.run();
    ASSERT_FALSE(lowered) << c.message << " for " << c.lowering.text.value();
    EXPECT_EQ(lowered.error().kind(), c.kind) << c.lowering.text.value();
    EXPECT_EQ(lowered.error().message(), c.message) << c.lowering.text.value();
  }
  // display() puts the kind's label before the message.
  EXPECT_EQ(select("SELECT ?this FROM <http://example.org/g> {}").error().display(),
            "Unsupported feature: SPARQL FROM dataset clauses");
}

// Only the start of the error is compared, because the rest is the parser's own text.
TEST(SparqlLowering, ParseErrorsCarryTheParsersMessage) {
  auto lowered = select("SELECT ?this WHERE { ?this ex:p }");
  ASSERT_FALSE(lowered);
  EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(lowered.error().message().starts_with("SPARQL parse error: Parser error at line "))
      << lowered.error().message();
  // The caller's namespaces reach the parser as PREFIX lines.
  EXPECT_TRUE(select("SELECT ?this WHERE { ?this ex:p ?o }"));
  // ex: is declared by the caller but undeclared: is not, so only the first query parses.
  EXPECT_FALSE(select("SELECT ?this WHERE { ?this undeclared:p ?o }"));
}

// Lowering adds currentShape, shapesGraph and each binding name, in the given order, after the
// names a SELECT projects. For an ASK the order is this, those names, then value, which the ASK
// check fills at run time.
TEST(SparqlLowering, EverySelectProjectsThePreboundVariables) {
  const Bindings parameters{{{"min"}, literal("1")}, {{"max"}, literal("2")}};
  // ?min and ?max come from the parameters and ?value is given at run time, so the filter uses
  // only prebound names.
  auto asked = Lowering{literal("ASK { FILTER(?value > ?min) }"), true, nullptr, parameters}.run();
  ASSERT_TRUE(asked) << asked.error().display();
  EXPECT_EQ(projection(*asked), (std::vector<std::string>{"this", "currentShape", "shapesGraph",
                                                          "min", "max", "value"}));
  EXPECT_TRUE(asked->is_ask);
  EXPECT_EQ(asked->bindings, parameters);
  EXPECT_EQ(asked->component, "http://example.org/C");

  auto selected =
      Lowering{literal("SELECT ?this ?value { ?this ex:p ?value }"), false, nullptr, parameters}
          .run();
  ASSERT_TRUE(selected) << selected.error().display();
  EXPECT_EQ(projection(*selected), (std::vector<std::string>{"this", "value", "currentShape",
                                                             "shapesGraph", "min", "max"}));
  EXPECT_FALSE(selected->is_ask);

  // A sub-select is completed too, so that the given values reach inside it.
  auto nested = select("SELECT ?this { { SELECT ?this { ?this ex:p ?o } } }");
  ASSERT_TRUE(nested) << nested.error().display();
  // The outer wrapper, the SELECT itself and the sub-select.
  const std::string sse = query::to_sse(nested->query.query());
  // Counts occurrences of the completed projection in the SSE text, advancing one character past
  // each match so the search moves on.
  std::size_t projections = 0;
  for (std::size_t at = 0;
       (at = sse.find("(project (?this ?currentShape ?shapesGraph)", at)) != std::string::npos;
       ++at) {
    ++projections;
  }
  EXPECT_EQ(projections, 3u) << sse;
}

TEST(SparqlLowering, AskWhoseBodyIsASelectGetsThePreboundNamesFirst) {
  // The prebound names are added before the checks, so ?this need not be written.
  auto lowered = ask("ASK { SELECT ?o { ?o ex:p 1 } }");
  ASSERT_TRUE(lowered) << lowered.error().display();
}

// Each $PATH in predicate position becomes a path pattern over ex:a/ex:b. The SSE shows both
// occurrences joined with the plain triple, with $this printed as ?this.
TEST(SparqlLowering, PathPredicatesBecomeTheShapesPath) {
  auto lowered = Lowering{literal("SELECT $this ?v { $this $PATH ?v . ?v ex:c ?w . ?w $PATH ?x }"),
                          false, &kSequence}
                     .run();
  ASSERT_TRUE(lowered) << lowered.error().display();
  // Only the pattern is printed, so the expected text starts below the projection, and its
  // indentation must match exactly.
  const std::string sse = query::to_sse(lowered->query.query().pattern);
  EXPECT_NE(
      sse.find("(join\n"
               "      (join\n"
               "        (bgp (?v <http://example.org/c> ?w))\n"
               "        (path ?this (seq <http://example.org/a> <http://example.org/b>) ?v))\n"
               "      (path ?w (seq <http://example.org/a> <http://example.org/b>) ?x))"),
      std::string::npos)
      << sse;
}

// uses_shapes_graph is set when $shapesGraph appears as a graph name, object, predicate, filter
// operand, inside NOT EXISTS or in the projection, and stays false when it is absent.
TEST(SparqlLowering, UsesOfShapesGraphAreNoticed) {
  const std::pair<const char*, bool> cases[] = {
      {"SELECT ?this { GRAPH $shapesGraph { ?this ex:p ?o } }", true},
      {"SELECT ?this { ?this ex:p $shapesGraph }", true},
      {"SELECT ?this { ?this $shapesGraph ?o }", true},
      {"SELECT ?this { FILTER(?this != $shapesGraph) }", true},
      {"SELECT ?this { FILTER NOT EXISTS { $shapesGraph ex:p ?o } }", true},
      {"SELECT ?this $shapesGraph {}", true},
      {"SELECT ?this { ?this ex:p ?o }", false},
  };
  for (const auto& [text, expected] : cases) {
    auto lowered = select(text);
    ASSERT_TRUE(lowered) << text << ": " << lowered.error().display();
    EXPECT_EQ(lowered->uses_shapes_graph, expected) << text;
  }
}

// lower accepts an xsd:string-typed text and keeps the record's node and messages. It sets no
// component and no bindings, turns the record's true flag into deactivated, and projects only this
// plus the two shape names.
TEST(SparqlLowering, ShConstraintsLowerAsSelectValidatorsWithoutComponent) {
  const model::SparqlConstraint read{
      term("ex:C"), {typed("SELECT ?this {}", "xsd:string"), {}}, {literal("m")}, {}, true};
  auto lowered = lower(kShapes, read, nullptr, kNamespaces);
  ASSERT_TRUE(lowered) << lowered.error().display();
  EXPECT_EQ(lowered->node, term("ex:C"));
  EXPECT_EQ(lowered->messages, std::vector{literal("m")});
  EXPECT_FALSE(lowered->component);
  EXPECT_TRUE(lowered->bindings.empty());
  EXPECT_TRUE(lowered->deactivated);
  EXPECT_FALSE(lowered->is_ask);
  EXPECT_EQ(projection(*lowered),
            (std::vector<std::string>{"this", "currentShape", "shapesGraph"}));
}

// Builds 3,000 nested DISTINCT patterns and a filter over 3,000 nested NOT operations. The
// ConstraintQuery pattern walk, run on a small stack, must return the nesting error for each tree.
TEST(SparqlLowering, DeepTreesEndInAnErrorOnSmallStacks) {
  // Built by hand, deeper than any parser would let through; built and freed on this thread.
  query::GraphPattern patterns{query::Bgp{}};
  query::Expression expressions{query::Variable{"this"}};
  for (int i = 0; i < 3'000; ++i) {
    patterns = query::GraphPattern{query::Distinct{std::move(patterns)}};
    expressions = query::make_operation(query::Operator::Not, std::move(expressions));
  }
  // The deep expression sits in a Filter over an empty pattern, so the walk reaches it through the
  // filter's condition.
  query::GraphPattern filtered{query::Filter{std::move(expressions), query::GraphPattern{}}};
  for (query::GraphPattern* tree : {&patterns, &filtered}) {
    std::optional<Result<void>> checked;
    // The result is written through the capture; checked stays empty if the lambda never ran,
    // which the first ASSERT catches.
    fixtures::run_on_small_stack(
        [&] { checked = ConstraintQuery({{"this"}}, nullptr).pattern(*tree); });
    ASSERT_TRUE(checked);
    ASSERT_FALSE(*checked);
    EXPECT_EQ(checked->error().message(), "SPARQL query nested too deeply");
  }
}

}  // namespace
}  // namespace engine::sparql
