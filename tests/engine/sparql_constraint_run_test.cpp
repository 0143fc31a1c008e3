/*
 * Runs SPARQL-based constraints and SPARQL-defined constraint components against the small data
 * set kData and checks what each run reports. Each run compiles the shapes text, parses kData into
 * a fresh Dataset, and lets run_batch evaluate one shape for the focus nodes it is given.
 * described turns every result into one line of component, focus, value, path, source constraint
 * and messages, so a whole run compares as a single Shown value. The remaining tests go through
 * execute::validate to check that a ?failure row ends validation with an error, and that the
 * caller's dataset keeps the same quads.
 */
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/validation_run.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::BatchRun;
using fixtures::compiled;
using fixtures::run_batch;
using fixtures::Shown;
using fixtures::term;
using fixtures::trig;

// A result with what the SPARQL paths fill in: "component focus value path | source | messages".
std::string described(const Violation& v) {
  // shown(v) gives "component focus value path", and the source constraint follows after " | ". In
  // the expectations, a result with no source constraint shows "-" there, as the custom-component
  // cases do.
  std::string out = fixtures::shown(v) + " | " + fixtures::optional_text(v.source_constraint);
  if (v.messages) {
    // Messages are gathered in a std::set so the line lists them in sorted N-Triples order,
    // whatever order the result stores them in.
    std::set<std::string> texts;
    for (const rdf::Term& message : *v.messages) texts.insert(rdf::to_ntriples(message));
    for (const std::string& text : texts) out += " | " + text;
  }
  return out;
}

// An error run becomes a single "error: ..." line, so a case that expects results fails with the
// error text in view. Shown keeps equal lines, as the ?failure case expects three identical ones.
Shown described(const BatchRun& run) {
  if (run.error) return {"error: " + run.error->display()};
  Shown out;
  for (const Violation& v : run.results) out.insert(described(v));
  return out;
}

// ex:a has ex:p values ex:x and ex:y and ex:q values 1 and 2, while ex:b has only ex:p ex:x and no
// ex:q. Several cases depend on ex:b lacking ex:q.
constexpr std::string_view kData = R"(
  ex:a ex:p ex:x, ex:y ; ex:q 1, 2 .
  ex:b ex:p ex:x .
)";

// Every call compiles the shapes and parses kData anew, so runs share no Dataset. shape defaults
// to ex:S, the shape each case declares.
BatchRun run(std::string_view shapes, const std::vector<std::string_view>& focus,
             std::string_view shape = "ex:S") {
  const CompiledShapes compiled_shapes = compiled(shapes);
  rdf::Dataset data = trig(kData);
  return run_batch(compiled_shapes, shape, focus, data);
}

// Each case evaluates ex:S for ex:a alone and compares the described lines with the expected set.
TEST(SparqlConstraintRun, SelectConstraintRows) {
  struct Case {
    const char* name;
    const char* shapes;
    Shown expected;
  };
  // In the first case, the query gives ex:a four rows: ex:x or ex:y, each joined with ex:q 1 and
  // 2. These make two results, one per distinct row. In the ?failure case, the branches give
  // (false, unbound), (false, 1) twice and ("true", unbound), and three results are expected: the
  // two equal rows make one, and a string "true" is no failure.
  const Case cases[] = {
      {"duplicate solutions give one result each; the shape's path by default",
       R"(ex:S a sh:PropertyShape ; sh:path ex:p ; sh:sparql ex:C .
          ex:C sh:select "SELECT $this ?value WHERE { $this $PATH ?value ; <http://example.org/q> ?any }" .)",
       {"SPARQLConstraintComponent ex:a ex:x ex:p | ex:C",
        "SPARQLConstraintComponent ex:a ex:y ex:p | ex:C"}},
      {"a node shape's row without ?value reports the focus node",
       R"(ex:S a sh:NodeShape ; sh:sparql ex:C .
          ex:C sh:select "SELECT $this WHERE { $this <http://example.org/q> ?any }" .)",
       {"SPARQLConstraintComponent ex:a ex:a - | ex:C"}},
      {"a property shape's row without ?value reports none",
       R"(ex:S a sh:PropertyShape ; sh:path ex:p ; sh:sparql ex:C .
          ex:C sh:select "SELECT $this WHERE { $this <http://example.org/q> ?any }" .)",
       {"SPARQLConstraintComponent ex:a - ex:p | ex:C"}},
      {"?path of the row replaces the path",
       R"(ex:S a sh:NodeShape ; sh:sparql ex:C .
          ex:C sh:select """SELECT $this ?path ?value WHERE {
            $this <http://example.org/p> ?value . BIND(<http://example.org/r> AS ?path) }""" .)",
       {"SPARQLConstraintComponent ex:a ex:x ex:r | ex:C",
        "SPARQLConstraintComponent ex:a ex:y ex:r | ex:C"}},
      {"messages: the shape's and the constraint's, placeholders filled",
       R"(ex:S a sh:PropertyShape ; sh:path ex:q ; sh:message "Shape {$this}"@en ; sh:sparql ex:C .
          ex:C sh:message "{?value} on {$this} via {?currentShape}" ;
            sh:select "SELECT $this ?value WHERE { $this $PATH ?value FILTER(?value > 1) }" .)",
       {"SPARQLConstraintComponent ex:a \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:q "
        "| ex:C | \"2 on http://example.org/a via {?currentShape}\" | "
        "\"Shape http://example.org/a\""}},
      {"the same message from the shape and the constraint is given once",
       R"(ex:S a sh:NodeShape ; sh:message "M {$this}" ; sh:sparql ex:C .
          ex:C sh:message "M {?this}" ;
            sh:select "SELECT $this WHERE { $this <http://example.org/q> 2 }" .)",
       {"SPARQLConstraintComponent ex:a ex:a - | ex:C | \"M http://example.org/a\""}},
      {"?failure other than true is an ordinary variable; boundness tells rows apart",
       R"(ex:S a sh:NodeShape ; sh:sparql ex:C .
          ex:C sh:select """SELECT $this ?failure ?x WHERE {
            { BIND(false AS ?failure) } UNION { BIND(false AS ?failure) BIND(1 AS ?x) }
            UNION { BIND(false AS ?failure) BIND(1 AS ?x) }
            UNION { BIND("true" AS ?failure) } }""" .)",
       {"SPARQLConstraintComponent ex:a ex:a - | ex:C",
        "SPARQLConstraintComponent ex:a ex:a - | ex:C",
        "SPARQLConstraintComponent ex:a ex:a - | ex:C"}},
      {"a deactivated constraint runs nothing, not even a failing query",
       R"(ex:S a sh:NodeShape ; sh:sparql ex:C .
          ex:C sh:deactivated true ;
            sh:select "SELECT $this ?failure WHERE { BIND(true AS ?failure) }" .)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(run(c.shapes, {"ex:a"})), c.expected);
  }
}

// $this stands for the focus node as if the query named it, so a zero-length path reaches the
// focus node though no data triple holds it.
TEST(SparqlConstraintRun, PreboundFocusNodeInNoTripleIsAZeroLengthPathToItself) {
  const char* shapes = R"(
    ex:S a sh:NodeShape ; sh:sparql ex:C .
    ex:C sh:select "SELECT $this ?value WHERE { $this <http://example.org/q>* ?value FILTER (isIRI(?value)) }" .
  )";
  // The focus node is handed straight to run_batch rather than found by a target, so it can be a
  // node that kData never mentions.
  EXPECT_EQ(described(run(shapes, {"ex:lonely"})),
            (Shown{"SPARQLConstraintComponent ex:lonely ex:lonely - | ex:C"}));
}

TEST(SparqlConstraintRun, FailureEndsTheValidation) {
  MatchAllowance matching;
  // The shape holds both a SPARQL constraint whose only row binds ?failure to true and an ordinary
  // sh:class constraint. The outcome must still be an error and not a report.
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:sparql ex:C ; sh:class ex:Missing .
    ex:C sh:select "SELECT $this ?failure WHERE { BIND(true AS ?failure) }" .
  )");
  rdf::Dataset data = trig(kData);
  const auto outcome = execute::validate(shapes, data, fixtures::options_with_depth(50), matching);
  // A false outcome holds an error instead of a ValidationOutcome.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), Error::Kind::ValidationFailure);
  EXPECT_EQ(outcome.error().display(),
            "SHACL validation failure: SPARQL constraint <http://example.org/C> returned "
            "?failure=true");
}

// The shapes graph is visible to the query through ?shapesGraph, in every evaluation of the run,
// and nothing of it reaches the caller's data.
TEST(SparqlConstraintRun, TheShapesGraphIsReadableAndTheDataUntouched) {
  MatchAllowance matching;
  // ex:wanted 2 sits on ex:S in the shapes graph only, and the query reaches it through
  // $shapesGraph and $currentShape. ex:a has ex:q 2 and ex:b has no ex:q, so only ex:b is
  // reported, with value 2 and no path.
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:a, ex:b ; ex:wanted 2 ; sh:sparql ex:C .
    ex:C sh:select """SELECT $this ?value WHERE {
      GRAPH $shapesGraph { $currentShape <http://example.org/wanted> ?value }
      FILTER NOT EXISTS { $this <http://example.org/q> ?value } }""" .
  )");
  rdf::Dataset data = trig(kData);
  const BatchRun both = run_batch(shapes, "ex:S", {"ex:a", "ex:b"}, data);
  EXPECT_EQ(described(both), (Shown{"SPARQLConstraintComponent ex:b "
                                    "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer> - | ex:C"}));
  // The copy is taken before validate, so same_quads can show afterwards that no shapes-graph
  // triple was added to the caller's dataset.
  const rdf::Dataset before = data;
  const auto outcome = execute::validate(shapes, data, fixtures::options_with_depth(50), matching);
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_FALSE(outcome->conforms);
  EXPECT_NE(outcome->text.find("Results (1):"), std::string::npos) << outcome->text;
  EXPECT_TRUE(fixtures::same_quads(data, before));

  // Named graphs are validated through the union view; the shapes graph comes in beside them.
  rdf::Dataset named = trig("ex:g { ex:a ex:q 2 . } ex:b ex:q 2 .");
  const rdf::Dataset named_before = named;
  const auto through_union =
      execute::validate(shapes, named, fixtures::options_with_depth(50), matching);
  ASSERT_TRUE(through_union) << through_union.error().display();
  // This run conforms only if ex:a's ex:q 2, which sits in named graph ex:g, is seen. Otherwise
  // ex:a would be reported just as ex:b was in the run above.
  EXPECT_TRUE(through_union->conforms) << through_union->text;
  EXPECT_TRUE(fixtures::same_quads(named, named_before));
}

// AllowedComponent uses an ASK validator that holds when $value equals $allowed, so only a false
// ASK yields a result, and its message fills both values. NotAboveComponent has only a property
// validator, a SELECT that reports each path value above $notAbove.
constexpr std::string_view kComponents = R"(
  ex:AllowedComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path ex:allowed ] ;
    sh:validator ex:Ask .
  ex:Ask a sh:SPARQLAskValidator ;
    sh:message "{$value} is not {$allowed}" ;
    sh:ask "ASK { FILTER ($value = $allowed) }" .

  ex:NotAboveComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path ex:notAbove ] ;
    sh:propertyValidator ex:Select .
  ex:Select a sh:SPARQLSelectValidator ;
    sh:select "SELECT $this ?value WHERE { $this $PATH ?value FILTER (?value > $notAbove) }" .
)";

TEST(SparqlConstraintRun, CustomComponentsCarryTheirComponentIri) {
  struct Case {
    const char* name;
    const char* shape;
    std::vector<std::string_view> focus;
    Shown expected;
  };
  // Traces: on the node shape, focus ex:x equals ex:allowed and passes, while ex:a fails with
  // itself as value. On ex:p, ex:a's ex:y fails and both ex:x values pass. For ex:notAbove 1,
  // ex:a's ex:q 2 is reported and ex:b has no ex:q.
  const Case cases[] = {
      {"an ASK validator on a node shape reports the focus node as value",
       "ex:S a sh:NodeShape ; ex:allowed ex:x .",
       {"ex:x", "ex:a"},
       {"AllowedComponent ex:a ex:a - | - | \"http://example.org/a is not "
        "http://example.org/x\""}},
      {"an ASK validator on a property shape reports each failing value node",
       "ex:S a sh:PropertyShape ; sh:path ex:p ; ex:allowed ex:x .",
       {"ex:a", "ex:b"},
       {"AllowedComponent ex:a ex:y ex:p | - | \"http://example.org/y is not "
        "http://example.org/x\""}},
      {"an ASK validator without value nodes runs nothing",
       "ex:S a sh:PropertyShape ; sh:path ex:none ; ex:allowed ex:x .",
       {"ex:a"},
       {}},
      {"a SELECT validator with its parameter bound",
       "ex:S a sh:PropertyShape ; sh:path ex:q ; ex:notAbove 1 .",
       {"ex:a", "ex:b"},
       {"NotAboveComponent ex:a \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:q | -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's shape is appended to kComponents, so the components and ex:S share one shapes
    // graph.
    const BatchRun result = run(std::string(kComponents) + c.shape, c.focus);
    Shown expected;
    // Component IRIs are outside the SHACL namespace, so they show in full.
    for (const std::string& line : c.expected) expected.insert("http://example.org/" + line);
    EXPECT_EQ(described(result), expected);
  }
}

}  // namespace
}  // namespace engine
