// A shape that several references reach is evaluated once per focus node and its outcome reused;
// the outcomes must be those of evaluating it every time it is reached.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/validation_run.hpp"
#include "small_stack.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled;
using fixtures::recursion_warning;
using fixtures::run_batch;
using fixtures::Shown;
using fixtures::trig;

TEST(ReusedEvaluation, EveryPathToASharedShapeGetsItsResults) {
  // Three levels, each reaching the next through sh:node and sh:and; the last fails.
  const CompiledShapes shapes = compiled(R"(
    ex:L0 a sh:NodeShape ; sh:node ex:L1 ; sh:and ( ex:L1 ) .
    ex:L1 sh:node ex:L2 ; sh:and ( ex:L2 ) .
    ex:L2 sh:node ex:L3 ; sh:and ( ex:L3 ) .
    ex:L3 sh:nodeKind sh:BlankNode ; sh:property ex:P .
    ex:P sh:path ex:p ; sh:minCount 1 .
  )");
  EXPECT_TRUE(shapes.shapes()[fixtures::shape_index(shapes, "ex:L2")].reused);
  rdf::Dataset data = trig("");
  const auto run = run_batch(shapes, "ex:L0", {"ex:f"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  EXPECT_TRUE(run.warnings.empty());
  // Details are shown in braces, each followed by "; ".
  const auto node_result = [](const std::string& details) {
    return "NodeConstraintComponent ex:f ex:f - { " + details + "}";
  };
  const std::string and_result = "AndConstraintComponent ex:f ex:f -";
  std::string level =
      "MinCountConstraintComponent ex:f - ex:p; NodeKindConstraintComponent ex:f ex:f -; ";
  for (int i = 0; i < 2; ++i) level = and_result + "; " + node_result(level) + "; ";
  EXPECT_EQ(fixtures::shown(run.results), (Shown{and_result, node_result(level)}));
}

// R is reached at depth 1 through sh:and, then at depth 3 through X and Y. Below R, C and P refer
// to each other through sh:property and sh:node, a repetition that counts only once six steps are
// on the path: from depth 1 the descent goes one level further than from depth 3.
constexpr std::string_view kReachedAtTwoDepths = R"(
  ex:T a sh:NodeShape ; sh:and ( ex:R ex:X ) .
  ex:X sh:node ex:Y .
  ex:Y sh:node ex:R .
  ex:R sh:node ex:C .
  ex:C sh:property ex:P .
  ex:P sh:path ex:p ; sh:minCount 1 ; sh:node ex:C .
)";

TEST(ReusedEvaluation, AnOutcomeIsReusedOnlyWhereRepetitionsAreSeenAlike) {
  const CompiledShapes shapes = compiled(kReachedAtTwoDepths);
  rdf::Dataset data = trig("ex:f ex:p ex:g .");
  const auto run = run_batch(shapes, "ex:T", {"ex:f"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  // From depth 1, ex:g is evaluated against P and lacks ex:p: R fails. From depth 3 the
  // repetition is seen before that: R conforms, with a warning.
  EXPECT_EQ(fixtures::shown(run.results), (Shown{"AndConstraintComponent ex:f ex:f -"}));
  EXPECT_EQ(run.warnings,
            (std::vector<std::string>{recursion_warning(
                14,
                "<http://example.org/T> -> AndConstraintComponent -> <http://example.org/X> -> "
                "NodeConstraintComponent -> <http://example.org/Y> -> NodeConstraintComponent "
                "-> <http://example.org/R> -> NodeConstraintComponent -> "
                "<http://example.org/C> -> PropertyConstraintComponent -> "
                "<http://example.org/P> -> NodeConstraintComponent -> <http://example.org/C> "
                "-> PropertyConstraintComponent")}));
}

TEST(ReusedEvaluation, AnEvaluationThatWarnedIsRepeatedWithItsWarning) {
  const CompiledShapes shapes = compiled(R"(
    ex:T a sh:NodeShape ; sh:and ( ex:R ex:R ) .
    ex:R sh:node ex:C .
    ex:C sh:node ex:C .
  )");
  rdf::Dataset data = trig("");
  const auto run = run_batch(shapes, "ex:T", {"ex:f"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  const std::string repeated = recursion_warning(
      8,
      "<http://example.org/T> -> AndConstraintComponent -> <http://example.org/R> -> "
      "NodeConstraintComponent -> <http://example.org/C> -> NodeConstraintComponent -> "
      "<http://example.org/C> -> NodeConstraintComponent");
  EXPECT_EQ(run.warnings, (std::vector<std::string>{repeated, repeated}));
}

TEST(ReusedEvaluation, AnOutcomeIsNotReusedWhereTheDepthLimitWouldEndIt) {
  // R is reached at depth 1 through sh:and and at depth 3 through X and Y; below it, A and B, or
  // Q, A and B, where Q is reused within R and counts towards R's depth all the same.
  constexpr std::string_view kReached = R"(
    ex:X sh:node ex:Y .
    ex:Y sh:node ex:R .
    ex:A sh:node ex:B .
    ex:B sh:nodeKind sh:IRI .
  )";
  const std::string path =
      "Validation path too deep!\n<http://example.org/T> -> AndConstraintComponent -> "
      "<http://example.org/X> -> NodeConstraintComponent -> <http://example.org/Y> -> "
      "NodeConstraintComponent -> <http://example.org/R> -> NodeConstraintComponent -> ";
  const struct {
    std::string_view shapes;
    std::uint64_t limit;  // too deep from depth 3, not from depth 1
    std::string error;
  } cases[] = {
      {"ex:T a sh:NodeShape ; sh:and ( ex:R ex:X ) . ex:R sh:node ex:A .", 5,
       path + "<http://example.org/A> -> NodeConstraintComponent"},
      {"ex:T a sh:NodeShape ; sh:and ( ex:Q ex:R ex:X ) . ex:R sh:node ex:Q . ex:Q sh:node ex:A .",
       6,
       path + "<http://example.org/Q> -> NodeConstraintComponent -> <http://example.org/A> -> "
              "NodeConstraintComponent"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.shapes);
    const CompiledShapes shapes = compiled(std::string(test.shapes) + std::string(kReached));
    rdf::Dataset data = trig("");
    const auto too_deep = run_batch(shapes, "ex:T", {"ex:f"}, data, test.limit);
    ASSERT_TRUE(too_deep.error);
    EXPECT_EQ(too_deep.error->display(), test.error);
    EXPECT_FALSE(run_batch(shapes, "ex:T", {"ex:f"}, data, test.limit + 1).error);
  }
}

TEST(ReusedEvaluation, TheBatchHintsEvaluationIsNeitherReusedNorRemembered) {
  MatchAllowance matching;
  // Q is evaluated within ex:A's walk for ex:b first, where ex:b has no values and nothing is
  // counted; then as a target of its own for ex:a and ex:b, where a value of ex:a makes the
  // qualified count run for ex:b as well, and a count of 0 exceeds the maximum -1.
  const CompiledShapes shapes = compiled(R"(
    ex:A sh:targetNode ex:b ; sh:and ( ex:Q ex:Q2 ) .
    ex:Q2 sh:node ex:Q .
    ex:Q sh:targetNode ex:a, ex:b ; sh:path ex:p ;
      sh:qualifiedValueShape ex:V ; sh:qualifiedMaxCount -1 .
    ex:V sh:nodeKind sh:IRI .
  )");
  rdf::Dataset data = trig("ex:a ex:p ex:x .");
  const ValidationOutcome outcome =
      execute::validate(shapes, data, fixtures::options_with_depth(50), matching).value();
  EXPECT_NE(outcome.text.find("Focus Node: <http://example.org/a>"), std::string::npos);
  EXPECT_NE(outcome.text.find("Focus Node: <http://example.org/b>"), std::string::npos);
  EXPECT_EQ(outcome.text.find("AndConstraintComponent"), std::string::npos);
}

TEST(ReusedEvaluation, QueriesThatAnswerDifferentlyEachRunAreRunEachTime) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:T1 sh:targetNode ex:f ; sh:node ex:R .
    ex:T2 sh:targetNode ex:f ; sh:node ex:R .
    ex:R sh:sparql [ sh:select "SELECT $this (BNODE() AS ?value) WHERE { }" ] .
    ex:S1 sh:targetNode ex:f ; sh:node ex:U .
    ex:S2 sh:targetNode ex:f ; sh:node ex:U .
    ex:U sh:sparql [ sh:select "SELECT $this ?value WHERE { BIND (STRLEN(STR($this)) AS ?value) }" ] .
  )");
  EXPECT_FALSE(shapes.shapes()[fixtures::shape_index(shapes, "ex:R")].reused);
  EXPECT_TRUE(shapes.shapes()[fixtures::shape_index(shapes, "ex:U")].reused);
  rdf::Dataset data = trig("");
  const ValidationOutcome outcome =
      execute::validate(shapes, data, fixtures::options_with_depth(50), matching).value();
  std::vector<std::string> fresh_values;
  const rdf::Dataset& report = outcome.report;
  report.for_each({.p = report.find(fixtures::iri("sh:value")).value()},
                  [&](const rdf::QuadIds& q) {
                    if (report.term(q.o).is_blank())
                      fresh_values.emplace_back(report.term(q.o).value);
                  });
  ASSERT_EQ(fresh_values.size(), 2u);
  EXPECT_NE(fresh_values[0], fresh_values[1]);
}

// ex:c0 targets ex:f and reaches ex:N through a chain of `above` sh:node shapes; ex:N reaches the
// end of a chain of `below` more. With `shared`, ex:Z reaches ex:N as well, straight from its
// target, and is walked before ex:c0: ex:N's evaluation is then reused down the chain.
std::string sh_node_chain(std::size_t above, std::size_t below, bool shared) {
  std::string shapes = "ex:c0 a sh:NodeShape ; sh:targetNode ex:f .\n";
  const auto link = [&](const std::string& from, const std::string& to) {
    shapes += from + " sh:node " + to + " .\n";
  };
  for (std::size_t i = 0; i + 1 < above; ++i) {
    link("ex:c" + std::to_string(i), "ex:c" + std::to_string(i + 1));
  }
  link("ex:c" + std::to_string(above - 1), "ex:N");
  link("ex:N", "ex:n1");
  for (std::size_t i = 1; i < below; ++i) {
    link("ex:n" + std::to_string(i), "ex:n" + std::to_string(i + 1));
  }
  shapes += "ex:n" + std::to_string(below) + " sh:nodeKind sh:IRI .\n";
  if (shared) shapes += "ex:Z a sh:NodeShape ; sh:targetNode ex:f ; sh:node ex:N .\n";
  return shapes;
}

std::string validated_chain(std::size_t above, std::size_t below, bool shared,
                            std::uint64_t max_depth) {
  const CompiledShapes shapes = compiled(sh_node_chain(above, below, shared));
  rdf::Dataset data = trig("");
  MatchAllowance matching;
  const auto outcome =
      execute::validate(shapes, data, fixtures::options_with_depth(max_depth), matching);
  if (!outcome) return outcome.error().display();
  return outcome->conforms ? "conforms" : "fails";
}

TEST(ReusedEvaluation, AddingAShapeThatSharesAnotherShapesOutcomeChangesNothing) {
  const std::uint64_t kNoCountLimit = 1'000'000'000;
  // The longest chain the small stack takes, found here: it depends on the build.
  const auto fits = [&](std::size_t length) {
    return fixtures::on_small_stack(
               [&] { return validated_chain(length - 1, 1, false, kNoCountLimit); }) == "conforms";
  };
  std::size_t fitting = 4, too_long = 8;
  ASSERT_TRUE(fits(fitting));
  while (fits(too_long)) {
    fitting = too_long;
    too_long *= 2;
    ASSERT_LT(too_long, 1u << 16) << "the small stack took every chain";
  }
  while (too_long - fitting > 1) {
    const std::size_t middle = (fitting + too_long) / 2;
    (fits(middle) ? fitting : too_long) = middle;
  }
  ASSERT_GT(fitting, 16u);
  // ex:N's evaluation fits from ex:Z, not from the end of the chain above it.
  const std::size_t below = fitting / 4;
  const std::size_t above = fitting - below / 2;
  const struct {
    const char* limit;
    std::size_t above, below;
    std::uint64_t max_depth;
    bool small_stack;
  } cases[] = {
      {"the stack", above, below, kNoCountLimit, true},
      {"the count", 30, 20, 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto outcome = [&](bool shared) {
      const auto run = [&] { return validated_chain(c.above, c.below, shared, c.max_depth); };
      return c.small_stack ? fixtures::on_small_stack(run) : run();
    };
    const std::string alone = outcome(false);
    EXPECT_TRUE(alone.starts_with("Validation path too deep!\n<http://example.org/c0> -> "))
        << alone.substr(0, 200);
    EXPECT_EQ(outcome(true), alone);
  }
}

}  // namespace
}  // namespace engine
