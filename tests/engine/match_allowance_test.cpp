// Every search of one call draws on the allowance its caller hands in, whichever part of the
// engine runs it: sh:pattern, and REGEX in SPARQL-based constraints, rules, targets, SHACL
// functions and the query function.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/execute/rule_expansion.hpp"
#include "engine/execute/target_questions.hpp"
#include "engine/functions/evaluate_query.hpp"
#include "query_runs.hpp"
#include "validation_fixtures.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled_with_ex;
using fixtures::trig;

// A pattern that backtracks through every way of reading the sixteen letters of a value, some
// hundreds of thousands of steps for each of the ten values: searching them all takes seven
// million or so.
constexpr std::string_view kBacktracking = "^(a|a)+$";
constexpr std::uint64_t kTooFewSteps = 2'000'000;
constexpr std::uint64_t kEnoughForOneSearchOfEach = 10'000'000;

std::string data_text() {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += "ex:n" + std::to_string(i) + " ex:v \"" + std::string(16, 'a') + "!\" .\n";
  }
  return text;
}

// The shapes text with every "PATTERN" replaced by the backtracking pattern.
std::string with_pattern(std::string text) {
  for (std::size_t at; (at = text.find("PATTERN")) != std::string::npos;) {
    text.replace(at, 7, kBacktracking);
  }
  return text;
}

constexpr std::string_view kPatternShape = R"(
  ex:Pattern a sh:NodeShape ; sh:targetSubjectsOf ex:v ;
    sh:property [ sh:path ex:v ; sh:pattern "PATTERN" ] .
)";
constexpr std::string_view kSparqlShape = R"(
  ex:Sparql a sh:NodeShape ; sh:targetSubjectsOf ex:v ;
    sh:sparql [ sh:select """SELECT $this WHERE { $this ex:v ?v FILTER(REGEX(?v, "PATTERN")) }""" ] .
)";

struct Call {
  const char* name;
  std::string shapes;
  // The call's outcome: "ok" or its error.
  std::function<std::string(const CompiledShapes&, rdf::Dataset&, MatchAllowance&)> run;
};

std::string validated(const CompiledShapes& shapes, rdf::Dataset& data, MatchAllowance& matching) {
  return fixtures::outcome_text(
      execute::validate(shapes, data, fixtures::default_options(), matching));
}

std::string expanded(const CompiledShapes& shapes, rdf::Dataset& data, MatchAllowance& matching) {
  return fixtures::outcome_text(
      execute::expand_rules(shapes, data, fixtures::default_options(), matching));
}

std::string targeted(const CompiledShapes& shapes, rdf::Dataset& data, MatchAllowance& matching) {
  const auto focus =
      execute::shape_focus_nodes(shapes, "<http://example.org/S>", data, true, matching);
  if (!focus) return focus.error().display();
  return fixtures::outcome_text(execute::targeting_index(shapes, data, {}, matching));
}

std::string queried(const CompiledShapes&, rdf::Dataset& data, MatchAllowance& matching) {
  const std::string text = "SELECT ?s WHERE { ?s <http://example.org/v> ?v FILTER(REGEX(?v, \"" +
                           std::string(kBacktracking) + "\")) }";
  auto pulled = fixtures::pull_all(functions::evaluate_query(data, data, text, {}, matching));
  return pulled.error ? *pulled.error : "ok";
}

const Call kCalls[] = {
    {"sh:pattern", std::string(kPatternShape), validated},
    {"SPARQL-based constraint", std::string(kSparqlShape), validated},
    {"SPARQL rule", R"(
      ex:S a sh:NodeShape ; sh:targetSubjectsOf ex:v ; sh:rule [ a sh:SPARQLRule ;
        sh:construct """CONSTRUCT { $this ex:w 1 } WHERE { $this ex:v ?v FILTER(REGEX(?v, "PATTERN")) }""" ] .
    )",
     expanded},
    {"SHACL function in a node expression", R"(
      ex:matches a sh:SPARQLFunction ; sh:parameter [ sh:path ex:text ] ;
        sh:ask """ASK { FILTER(REGEX($text, "PATTERN")) }""" .
      ex:S a sh:NodeShape ; sh:targetSubjectsOf ex:v ; sh:rule [ a sh:TripleRule ;
        sh:subject sh:this ; sh:predicate ex:w ; sh:object [ ex:matches ( [ sh:path ex:v ] ) ] ] .
    )",
     expanded},
    {"SPARQL target", R"(
      ex:S a sh:NodeShape ; sh:target [ a sh:SPARQLTarget ;
        sh:select """SELECT ?this WHERE { ?this ex:v ?v FILTER(REGEX(?v, "PATTERN")) }""" ] .
    )",
     targeted},
    {"query", "", queried},
};

// With the engine's allowance every call completes; with one too small for its searches, it ends
// in the matching failure of the construct that ran out.
TEST(MatchAllowance, EveryCallDrawsOnTheAllowanceItIsGiven) {
  for (const Call& call : kCalls) {
    SCOPED_TRACE(call.name);
    const CompiledShapes shapes = compiled_with_ex(with_pattern(call.shapes));
    rdf::Dataset data = trig(data_text());
    MatchAllowance enough;
    EXPECT_EQ(call.run(shapes, data, enough), "ok");
    rdf::Dataset again = trig(data_text());
    MatchAllowance too_little(kTooFewSteps);
    const std::string outcome = call.run(shapes, again, too_little);
    EXPECT_TRUE(outcome.ends_with("matching failed: match limit exceeded")) << outcome;
  }
}

// sh:pattern and a SPARQL-based constraint each fit in an allowance on their own; in one call
// they spend it together.
TEST(MatchAllowance, PatternsAndQueriesOfOneCallShareTheAllowance) {
  const CompiledShapes pattern = compiled_with_ex(with_pattern(std::string(kPatternShape)));
  const CompiledShapes sparql = compiled_with_ex(with_pattern(std::string(kSparqlShape)));
  const CompiledShapes both =
      compiled_with_ex(with_pattern(std::string(kPatternShape) + std::string(kSparqlShape)));
  const auto outcome = [&](const CompiledShapes& shapes) {
    rdf::Dataset data = trig(data_text());
    MatchAllowance matching(kEnoughForOneSearchOfEach);
    return validated(shapes, data, matching);
  };
  EXPECT_EQ(outcome(pattern), "ok");
  EXPECT_EQ(outcome(sparql), "ok");
  EXPECT_TRUE(outcome(both).ends_with("matching failed: match limit exceeded")) << outcome(both);
}

}  // namespace
}  // namespace engine
