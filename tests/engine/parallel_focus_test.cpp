// A shape with thousands of focus nodes is evaluated on several threads; what it gives must be
// exactly what one thread gives: the same results in the same order, the same recursion warnings
// in the same order, or the same first error.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled;
using fixtures::shape_index;
using fixtures::trig;

constexpr std::size_t kNodes = 6000;

// Nodes ex:n0 ... of class ex:C: every 7th has a second ex:p, every 11th a string where an integer
// belongs, every 13th no ex:q; ex:q leads to ex:m nodes, some of which lack ex:r.
std::string registry() {
  std::string data;
  for (std::size_t i = 0; i < kNodes; ++i) {
    const std::string node = "ex:n" + std::to_string(i);
    data += node + " a ex:C ; ex:p " + (i % 11 == 0 ? "\"x\"" : std::to_string(i % 50));
    if (i % 7 == 0) data += ", 99";
    if (i % 13 != 0) data += " ; ex:q ex:m" + std::to_string(i % 400);
    data += " .\n";
  }
  for (std::size_t i = 0; i < 400; i += 3) data += "ex:m" + std::to_string(i) + " ex:r 1 .\n";
  return data;
}

struct Outcome {
  std::vector<std::string> results;  // in the order given
  std::vector<std::string> warnings;
  std::string error;
};

Outcome outcome(const std::vector<Violation>& results, const Evaluation& evaluation,
                const Result<void>& done) {
  Outcome out;
  for (const Violation& v : results) out.results.push_back(fixtures::shown(v));
  out.warnings = evaluation.warnings();
  if (!done) out.error = done.error().display();
  return out;
}

// The shape's focus nodes evaluated once as one batch on this thread and once through the
// top-level entry that spreads them over threads.
// Returns the error text, empty when there is none.
std::string expect_same_as_one_thread(std::string_view shapes_text, std::string_view shape) {
  const CompiledShapes shapes = compiled(shapes_text);
  rdf::Dataset data = trig(registry());
  const std::size_t index = shape_index(shapes, shape);
  std::vector<Outcome> outcomes;
  for (bool threaded : {false, true}) {
    graph::ShapesBlankNodes blank_nodes;
    RunData run(shapes, data, blank_nodes);
    auto focus = shapes.selected_focus_ids(shapes.shapes()[index].targets, run, Options{});
    EXPECT_TRUE(focus) << focus.error().display();
    EXPECT_EQ(focus->size(), kNodes);
    if (!focus) return "no focus nodes";
    Evaluation evaluation(50);
    std::vector<Violation> results;
    const Result<void> done =
        threaded ? shapes.evaluate_focus_nodes(index, *focus, run, results, evaluation)
                 : shapes.evaluate_batch(index, *focus, run, results, evaluation);
    outcomes.push_back(outcome(results, evaluation, done));
  }
  EXPECT_EQ(outcomes[1].error, outcomes[0].error);
  // A run that fails reports only its error; what it had found before is dropped.
  if (!outcomes[0].error.empty()) return outcomes[0].error;
  EXPECT_EQ(outcomes[1].warnings, outcomes[0].warnings);
  EXPECT_EQ(outcomes[1].results.size(), outcomes[0].results.size());
  EXPECT_EQ(outcomes[1].results, outcomes[0].results);
  EXPECT_FALSE(outcomes[0].results.empty());
  return outcomes[0].error;
}

TEST(ParallelFocusNodes, CoreShapesGiveWhatOneThreadGives) {
  expect_same_as_one_thread(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C ;
      sh:property [ sh:path ex:p ; sh:datatype xsd:integer ; sh:maxCount 1 ] ;
      sh:property [ sh:path ex:q ; sh:minCount 1 ; sh:node ex:T ] ;
      sh:property [ sh:path ex:p ; sh:qualifiedValueShape [ sh:datatype xsd:integer ] ;
                    sh:qualifiedMinCount 2 ] .
    ex:T a sh:NodeShape ; sh:property [ sh:path ex:r ; sh:minCount 1 ] .
  )",
                            "ex:S");
}

TEST(ParallelFocusNodes, RecursionWarningsComeInFocusOrder) {
  expect_same_as_one_thread(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:node ex:S ;
      sh:property [ sh:path ex:p ; sh:maxCount 1 ] .
  )",
                            "ex:S");
}

TEST(ParallelFocusNodes, SparqlConstraintsWithTheShapesGraphGiveWhatOneThreadGives) {
  expect_same_as_one_thread(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:sparql [ sh:select """
      SELECT $this ?value WHERE {
        $this <http://example.org/p> ?value .
        GRAPH $shapesGraph { $currentShape a ?kind }
        FILTER(isLiteral(?value) && ?value = 99) }""" ] .
  )",
                            "ex:S");
}

TEST(ParallelFocusNodes, TheFirstErrorInFocusOrderEndsTheRun) {
  const std::string error = expect_same_as_one_thread(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:sparql [ sh:select """
      SELECT $this ?failure WHERE {
        $this <http://example.org/p> ?value .
        BIND(STRENDS(STR($this), "n5999") || STRENDS(STR($this), "n4242") AS ?failure) }""" ] .
  )",
                                                      "ex:S");
  EXPECT_NE(error.find("returned ?failure=true"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
