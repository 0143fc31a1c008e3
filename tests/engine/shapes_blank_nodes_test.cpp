// The shapes graph and the data are separate documents: a blank node written _:x in each is two
// nodes, wherever a shapes-graph term meets the data.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/target_questions.hpp"
#include "engine/execute/validation_run.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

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

}  // namespace
}  // namespace engine
