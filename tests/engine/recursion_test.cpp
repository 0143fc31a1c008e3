/*
 * Tests how validation handles shapes that lead back to themselves. Node, property, sh:not and
 * qualified cycles are cut with a warning that carries the shape-and-component path, while sh:and,
 * sh:or and filter-shape cycles run on until the depth limit, or the thread's stack, ends them
 * with a Runtime error. Each test compiles shapes and builds a TriG dataset, then either runs one
 * batch for chosen focus nodes through run_batch or a full validation through validated. It
 * compares warnings, result counts or error messages with path strings built by path_text.
 */
#include <chrono>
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

// "<S> -> C -> <T> -> C ..." for shape local names and components, alternating.
std::string path_text(const std::vector<std::string_view>& parts) {
  MatchAllowance matching;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += " -> ";
    out +=
        i % 2 == 0 ? "<http://example.org/" + std::string(parts[i]) + ">" : std::string(parts[i]);
  }
  return out;
}

// Each call parses the data afresh and uses its own MatchAllowance, and depth goes into the
// options as the path limit.
Result<ValidationOutcome> validated(const CompiledShapes& shapes, std::string_view data,
                                    std::uint64_t depth = 50) {
  rdf::Dataset graph = trig(data);
  MatchAllowance matching;
  return execute::validate(shapes, graph, fixtures::options_with_depth(depth), matching);
}

TEST(Recursion, SelfReferenceThroughNodeIsCutAtTheSecondNestedLevel) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:f ; sh:node ex:S ; sh:class ex:C .
  )");
  rdf::Dataset data = trig("");
  const auto run = run_batch(shapes, "ex:S", {"ex:f"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  constexpr std::string_view N = "NodeConstraintComponent";
  // The warning path holds six entries, three shape-component pairs, which are the top level and
  // two nested levels of ex:S before the next sh:node is skipped.
  EXPECT_EQ(run.warnings,
            (std::vector<std::string>{recursion_warning(6, path_text({"S", N, "S", N, "S", N}))}));
  // The class results of the two nested levels come back as details, and the top level's own.
  EXPECT_EQ(fixtures::shown(run.results),
            (Shown{"ClassConstraintComponent ex:f ex:f -",
                   "NodeConstraintComponent ex:f ex:f - { ClassConstraintComponent ex:f ex:f -; "
                   "NodeConstraintComponent ex:f ex:f - { ClassConstraintComponent ex:f ex:f -; "
                   "}; }"}));
}

TEST(Recursion, PropertyAndNodeAlternationIsGivenTwoMoreLevels) {
  const CompiledShapes shapes = compiled(R"(
    ex:N a sh:NodeShape ; sh:targetNode ex:f ; sh:property ex:P .
    ex:P sh:path ex:p ; sh:node ex:N .
  )");
  rdf::Dataset data = trig("ex:f ex:p ex:f .");
  const auto run = run_batch(shapes, "ex:N", {"ex:f"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  constexpr std::string_view P = "PropertyConstraintComponent";
  constexpr std::string_view N = "NodeConstraintComponent";
  // With sh:property and sh:node alternating, the cut path holds twelve entries instead of six.
  EXPECT_EQ(run.warnings, (std::vector<std::string>{recursion_warning(
                              12, path_text({"N", P, "P", N, "N", P, "P", N, "N", P, "P", N}))}));
  // ex:f points to itself by ex:p and no shape here tests a value, so nothing fails at any level.
  EXPECT_TRUE(run.results.empty());
}

TEST(Recursion, MutualReferencesNotAndQualifiedCycles) {
  constexpr std::string_view N = "NodeConstraintComponent";
  constexpr std::string_view Not = "NotConstraintComponent";
  constexpr std::string_view P = "PropertyConstraintComponent";
  constexpr std::string_view Q = "QualifiedValueShapeConstraintComponent";
  struct Case {
    const char* name;
    const char* shapes;
    std::vector<std::string> warnings;
    std::size_t results;
    // Defaulted to empty so that cases needing no triples can leave it out of their initializer.
    const char* data = "";
  };
  const Case cases[] = {
      {"two shapes through sh:node only",
       "ex:A a sh:NodeShape ; sh:node ex:B . ex:B a sh:NodeShape ; sh:node ex:A .",
       {recursion_warning(6, path_text({"A", N, "B", N, "A", N}))},
       0},
      // The third level skips its sh:not, so it conforms; the second level's sh:not then fails,
      // which the top level's sh:not accepts.
      {"sh:not of itself",
       "ex:A a sh:NodeShape ; sh:not ex:A .",
       {recursion_warning(6, path_text({"A", Not, "A", Not, "A", Not}))},
       0},
      {"a qualified value shape that is its own shape",
       "ex:A sh:path ex:p ; sh:qualifiedValueShape ex:A ; sh:qualifiedMinCount 1 .",
       {recursion_warning(6, path_text({"A", Q, "A", Q, "A", Q}))},
       0,
       "ex:f ex:p ex:f ."},
      // The nested ex:A skips its property shape, so it conforms and the value counts.
      {"a qualified value shape leading back to its parent",
       "ex:A a sh:NodeShape ; sh:property ex:P . "
       "ex:P sh:path ex:p ; sh:qualifiedValueShape ex:A ; sh:qualifiedMinCount 1 .",
       {recursion_warning(6, path_text({"A", P, "P", Q, "A", P}))},
       0,
       "ex:f ex:p ex:f ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled(c.shapes);
    rdf::Dataset data = trig(c.data);
    // Every case runs ex:A on ex:f, even where ex:A declares no target of its own.
    const auto run = run_batch(shapes, "ex:A", {"ex:f"}, data);
    ASSERT_FALSE(run.error) << run.error->display();
    EXPECT_EQ(run.warnings, c.warnings);
    EXPECT_EQ(run.results.size(), c.results);
  }
}

TEST(Recursion, EveryFocusNodeAddsItsWarningsToTheRun) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:f, ex:g, ex:h ; sh:node ex:S .
  )");
  // Three targets of the same self-referencing shape each add one warning, and the skipped levels
  // still let the run conform.
  const auto outcome = validated(shapes, "");
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_TRUE(outcome->conforms);
  EXPECT_EQ(outcome->warnings.size(), 3u);
}

TEST(Recursion, DepthErrors) {
  struct Case {
    const char* name;
    const char* shapes;
    std::uint64_t depth;
    std::string message;
  };
  constexpr std::string_view And = "AndConstraintComponent";
  constexpr std::string_view Or = "OrConstraintComponent";
  // With a limit of d, the message lists d shape-component pairs after its header line, and at 0
  // only the header remains.
  const Case cases[] = {
      {"limit 0 fails the first shape with an empty path",
       "ex:S a sh:NodeShape ; sh:targetNode ex:f .", 0, "Validation path too deep!\n"},
      {"sh:and cycles are never skipped: they reach the limit",
       "ex:S a sh:NodeShape ; sh:targetNode ex:f ; sh:and ( ex:S ) .", 3,
       "Validation path too deep!\n" + path_text({"S", And, "S", And, "S", And})},
      {"sh:or through another shape",
       "ex:S a sh:NodeShape ; sh:targetNode ex:f ; sh:or ( ex:T ) . ex:T sh:or ( ex:S ) .", 4,
       "Validation path too deep!\n" + path_text({"S", Or, "T", Or, "S", Or, "T", Or})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = validated(compiled(c.shapes), "", c.depth);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), Error::Kind::Runtime);
    EXPECT_EQ(outcome.error().message(), c.message);
  }
}

TEST(Recursion, DeactivatedShapesAreAnsweredBeforeTheDepthTest) {
  const auto outcome = validated(compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:f ; sh:deactivated true .
  )"),
                                 "", 0);
  ASSERT_TRUE(outcome) << outcome.error().display();
  // Depth 0 fails any shape that reaches the depth test, as the first case of DepthErrors shows,
  // so conforming here means the deactivated flag is checked first.
  EXPECT_TRUE(outcome->conforms);
}

// A limit no stack can reach: the thread's own stack ends the descent in the same error, on a
// host thread's small stack too, and the path in the message stays proportionate to the depth
// reached.
TEST(Recursion, AnUnreachableLimitEndsInTheDepthErrorOnAnyStack) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:f ; sh:and ( ex:S ) .
  )");
  const std::string step = "<http://example.org/S> -> AndConstraintComponent";
  const auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    // A limit of one billion is never reached, so only the stack bound can stop the descent.
    const auto outcome = validated(shapes, "", 1'000'000'000);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), Error::Kind::Runtime);
    const std::string& message = outcome.error().message();
    ASSERT_TRUE(message.starts_with("Validation path too deep!\n" + step))
        << message.substr(0, 200);
    // The header is 26 characters and each level adds step plus a 4-character " -> " except the
    // last, so adding 4 restores the missing separator. For example, three levels give 26 + 3*48 +
    // 2*4 = 178, and (178 - 26 + 4) / 52 = 3.
    const std::size_t levels = (message.size() - 26 + 4) / (step.size() + 4);
    EXPECT_GT(levels, 10u);
    // 16u << 20 is 16 MiB, and the path text must stay under it however many levels the stack
    // allowed.
    EXPECT_LT(message.size(), 16u << 20) << "the path of " << levels << " levels";
    // Puts the depth reached on each thread into the test report, so the two stacks can be
    // compared.
    RecordProperty(std::string(where) + "_levels", static_cast<int>(levels));
  };
  check("calling thread");
  // Repeats the check on a thread with a small stack, where the descent must still end in the
  // depth error and not overflow.
  fixtures::run_on_small_stack([&] { check("256 KiB thread"); });
}

TEST(Recursion, FilterShapesThatLeadBackToThemselvesReachTheLimit) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:f ;
      sh:expression [ sh:filterShape ex:S ; sh:nodes sh:this ] .
  )");
  // The filter shape re-enters ex:S at each nested evaluation, so a limit of 4 yields four
  // S-expression pairs.
  const auto outcome = validated(shapes, "", 4);
  ASSERT_FALSE(outcome);
  constexpr std::string_view E = "ExpressionConstraintComponent";
  EXPECT_EQ(outcome.error().message(),
            "Validation path too deep!\n" + path_text({"S", E, "S", E, "S", E, "S", E}));
  // Without a reachable limit the stack ends it, with the same error rather than the
  // expression's own nesting error.
  const auto unbounded = [&] {
    const auto outcome = validated(shapes, "", 1'000'000'000);
    ASSERT_FALSE(outcome);
    // Only a prefix of two levels is checked, because how deep the stack lets the walk go depends
    // on the thread.
    EXPECT_TRUE(outcome.error().message().starts_with("Validation path too deep!\n" +
                                                      path_text({"S", E, "S", E})))
        << outcome.error().message().substr(0, 100);
  };
  unbounded();
  fixtures::run_on_small_stack(unbounded);
}

}  // namespace
}  // namespace engine
