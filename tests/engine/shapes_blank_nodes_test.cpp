// The shapes graph and the data are separate documents: a blank node written _:x in each is two
// nodes, wherever a shapes-graph term meets the data.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/target_questions.hpp"
#include "engine/execute/validation_run.hpp"
#include "rdf/ntriples_writer.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::blank;
using fixtures::compiled;
using fixtures::run_batch;
using fixtures::Shown;
using fixtures::trig;

constexpr std::string_view kData = R"(ex:a ex:p _:x . _:x ex:q 1 .)";

constexpr std::string_view kAllowedComponent = R"(
  ex:AllowedComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path ex:allowed ] ;
    sh:validator [ a sh:SPARQLAskValidator ; sh:ask "ASK { FILTER ($value = $allowed) }" ] .
)";

TEST(ShapesBlankNodes, NeverEqualTheDataNodeOfTheSameLabel) {
  const struct {
    const char* name;
    std::string shapes;
    const char* shape;  // evaluated for the focus node ex:a
    Shown expected;
  } cases[] = {
      {"sh:hasValue",
       "ex:S a sh:PropertyShape ; sh:path ex:p ; sh:hasValue _:x .",
       "ex:S",
       {"HasValueConstraintComponent ex:a - ex:p"}},
      {"sh:in",
       "ex:S a sh:PropertyShape ; sh:path ex:p ; sh:in ( _:x ) .",
       "ex:S",
       {"InConstraintComponent ex:a _:x ex:p"}},
      {"a parameter value bound into a validator",
       std::string(kAllowedComponent) + "ex:S a sh:PropertyShape ; sh:path ex:p ; ex:allowed _:x .",
       "ex:S",
       {"http://example.org/AllowedComponent ex:a _:x ex:p"}},
      {"?currentShape read in the data",
       R"(_:x a sh:NodeShape ; sh:sparql [ sh:select "SELECT $this WHERE { $currentShape <http://example.org/q> ?any }" ] .)",
       "_:x",
       {}},
      {"the shapes graph beside the data",
       R"(ex:S a sh:NodeShape ; sh:sparql [ sh:select """SELECT $this ?value WHERE {
            $this <http://example.org/p> ?value . GRAPH $shapesGraph { ?value ?any ?thing } }""" ] .
          _:x rdfs:comment "of the shapes graph" .)",
       "ex:S",
       {}},
      {"?currentShape is its own node in the shapes graph beside the data",
       R"(_:x a sh:NodeShape ; ex:limit 2 ; sh:sparql [ sh:select """SELECT $this WHERE {
            GRAPH $shapesGraph { $currentShape <http://example.org/limit> 2 } }""" ] .)",
       "_:x",
       {"SPARQLConstraintComponent ex:a ex:a -"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled(c.shapes);
    rdf::Dataset data = trig(kData);
    const fixtures::BatchRun run = run_batch(shapes, c.shape, {"ex:a"}, data);
    ASSERT_FALSE(run.error) << run.error->display();
    EXPECT_EQ(fixtures::shown(run.results), c.expected);
  }
}

// The target node is a node of its own, with no triples in the data, in validation and in the
// target questions alike.
TEST(ShapesBlankNodes, ATargetNodeOfTheShapesGraphIsNoDataNode) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode _:x ; sh:property ex:HasQ .
    ex:HasQ a sh:PropertyShape ; sh:path ex:q ; sh:minCount 1 .
  )");
  rdf::Dataset data = trig(kData);
  const auto outcome = execute::validate(shapes, data, fixtures::options_with_depth(50), matching);
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_FALSE(outcome->conforms);
  EXPECT_NE(outcome->text.find("Results (1):"), std::string::npos) << outcome->text;
  EXPECT_NE(outcome->text.find("MinCountConstraintComponent"), std::string::npos) << outcome->text;

  const auto focus =
      execute::shape_focus_nodes(shapes, "<http://example.org/S>", data, false, matching);
  ASSERT_TRUE(focus) << focus.error().display();
  ASSERT_EQ(focus->size(), 1u);
  EXPECT_TRUE(focus->front().is_blank());
  EXPECT_FALSE(data.find(focus->front()));
}

using Texts = std::multiset<std::string>;

// Where a shapes-graph blank node reaches the caller, in the answers to one input, as N-Triples
// texts.
struct Answers {
  std::vector<std::string> focus_nodes;  // of the shape given, in their order
  Texts targeted;                        // the data nodes of the targeting index
  Texts focus_in_report;
  Texts values_in_report;
  Texts shapes_in_report;
};

Texts objects(const rdf::Dataset& report, std::string_view predicate) {
  Texts out;
  const std::optional<rdf::TermId> id = report.find(fixtures::iri(predicate));
  if (!id) return out;
  report.for_each({.p = *id},
                  [&](const rdf::QuadIds& q) { out.insert(rdf::to_ntriples(report.term(q.o))); });
  return out;
}

Answers answers(const CompiledShapes& shapes, std::string_view shape, std::string_view data_text) {
  Answers out;
  const rdf::Dataset snapshot = trig(data_text);
  MatchAllowance matching;
  const auto focus_nodes =
      execute::shape_focus_nodes(shapes, shape, snapshot, true, matching).value();
  for (const rdf::Term& node : focus_nodes) out.focus_nodes.push_back(rdf::to_ntriples(node));
  const auto index = execute::targeting_index(shapes, snapshot, {}, matching).value();
  for (const auto& [node, targeting] : index) out.targeted.insert(rdf::to_ntriples(node));
  rdf::Dataset data = trig(data_text);
  const ValidationOutcome outcome =
      execute::validate(shapes, data, fixtures::options_with_depth(50), matching).value();
  out.focus_in_report = objects(outcome.report, "sh:focusNode");
  out.values_in_report = objects(outcome.report, "sh:value");
  out.shapes_in_report = objects(outcome.report, "sh:sourceShape");
  return out;
}

std::set<std::string> blank_node_texts(const rdf::Dataset& dataset) {
  std::set<std::string> texts;
  dataset.for_each({}, [&](const rdf::QuadIds& q) {
    for (rdf::TermId id : {q.s, q.o}) {
      if (dataset.term(id).is_blank()) texts.insert(rdf::to_ntriples(dataset.term(id)));
    }
  });
  return texts;
}

constexpr std::string_view kA = "<http://example.org/a>";

// _:x is a target of ex:S and fails sh:nodeKind, so the report names it as focus node and value;
// ex:G reports the node that names the shapes graph as a value.
constexpr std::string_view kTargetsABlankNode = R"(
  ex:S a sh:NodeShape ; sh:targetNode _:x ; sh:nodeKind sh:IRI .
  ex:G a sh:NodeShape ; sh:targetNode ex:a ;
    sh:sparql [ sh:select "SELECT $this ?value WHERE { BIND ($shapesGraph AS ?value) }" ] .
)";

TEST(ShapesBlankNodes, TheSameInputGetsTheSameLabelsInEveryAnswer) {
  const CompiledShapes shapes = compiled(kTargetsABlankNode);
  const Answers first = answers(shapes, "<http://example.org/S>", "ex:a ex:p _:x .");
  ASSERT_EQ(first.focus_nodes.size(), 1u);
  const std::string& x = first.focus_nodes[0];
  EXPECT_TRUE(x.starts_with("_:"));
  EXPECT_NE(x, "_:x");
  EXPECT_EQ(first.targeted, (Texts{std::string(kA), x}));
  EXPECT_EQ(first.focus_in_report, (Texts{std::string(kA), x}));
  ASSERT_EQ(first.values_in_report.size(), 2u);
  EXPECT_TRUE(first.values_in_report.contains(x));
  for (const Answers& again :
       {answers(shapes, "<http://example.org/S>", "ex:a ex:p _:x ."),
        // Shapes compiled again, as in another process.
        answers(compiled(kTargetsABlankNode), "<http://example.org/S>", "ex:a ex:p _:x .")}) {
    EXPECT_EQ(again.focus_nodes, first.focus_nodes);
    EXPECT_EQ(again.targeted, first.targeted);
    EXPECT_EQ(again.focus_in_report, first.focus_in_report);
    EXPECT_EQ(again.values_in_report, first.values_in_report);
  }
}

// Data that uses the labels the shapes graph's blank nodes would get, and more of their kind:
// every node keeps a label of its own, and no data node matches a shapes-graph node.
TEST(ShapesBlankNodes, DataLabelsShapedLikeTheirsStayApart) {
  const CompiledShapes shapes = compiled(std::string(kTargetsABlankNode) + R"(
    ex:T a sh:NodeShape ; sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:hasValue _:x ] .
  )");
  const Answers plain = answers(shapes, "<http://example.org/S>", "");
  const std::string x = plain.focus_nodes.at(0);
  Texts others = plain.values_in_report;
  others.erase(x);
  ASSERT_EQ(others.size(), 1u);
  const std::string graph = *others.begin();
  for (const std::string& data : {
           "ex:a ex:p " + x + " . " + x + " a ex:C .",
           "ex:a ex:p " + x + ", " + x + "n1, " + x + "n2, " + graph + ", " + graph + "n1 .",
       }) {
    SCOPED_TRACE(data);
    const Answers answered = answers(shapes, "<http://example.org/S>", data);
    const std::set<std::string> taken = blank_node_texts(trig(data));
    ASSERT_EQ(answered.focus_nodes.size(), 1u);
    const std::string& stand_in = answered.focus_nodes[0];
    EXPECT_FALSE(taken.contains(stand_in));
    EXPECT_EQ(answered.targeted, (Texts{std::string(kA), stand_in}));
    // ex:T finds no value of ex:a equal to _:x, so it has a result too.
    EXPECT_EQ(answered.focus_in_report, (Texts{std::string(kA), std::string(kA), stand_in}));
    ASSERT_EQ(answered.values_in_report.size(), 2u);
    EXPECT_TRUE(answered.values_in_report.contains(stand_in));
    for (const std::string& value : answered.values_in_report) {
      EXPECT_FALSE(taken.contains(value)) << value;
    }
  }
}

// A shapes graph whose own blank-node label is the one another of its blank nodes would get:
// every answer that shows both shows two labels.
TEST(ShapesBlankNodes, ShapesGraphLabelsShapedLikeTheirsStayApart) {
  const auto labelled = [](std::string_view shape) {
    return compiled(std::string(shape) +
                    " a sh:NodeShape ; sh:targetNode _:x ; sh:nodeKind sh:IRI .");
  };
  const std::string taken = answers(labelled("_:s"), "_:s", "").focus_nodes.at(0);
  const Answers answered = answers(labelled(taken), taken, "");
  ASSERT_EQ(answered.focus_nodes.size(), 1u);
  const std::string& stand_in = answered.focus_nodes[0];
  EXPECT_NE(stand_in, taken);
  EXPECT_EQ(answered.targeted, Texts{stand_in});
  EXPECT_EQ(answered.focus_in_report, Texts{stand_in});
  EXPECT_EQ(answered.shapes_in_report, Texts{taken});
}

}  // namespace
}  // namespace engine
