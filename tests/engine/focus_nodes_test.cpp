/*
 * Tests how focus nodes are found. shape_focus_nodes serves one shape named by its bracketed IRI
 * text, focus_nodes_with_advanced serves hand-built targets, selected_focus_ids applies the
 * caller's focus_nodes and use_shapes options, and targeting_index maps each node to the shapes
 * that target it. Full validate runs show how those options change the result count. Shapes come
 * from the compiled fixture and data from trig, and every call takes a MatchAllowance. Results are
 * turned into prefixed text, so cases compare as lists of strings, with an error folded into one
 * "error: " entry.
 */
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/target_questions.hpp"
#include "engine/execute/validation_run.hpp"
#include "query/parser.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled;
using fixtures::prefixed;
using fixtures::term;
using fixtures::trig;

// Folds an error into one entry, so success and failure cases share one expected list.
std::vector<std::string> texts(const Result<std::vector<rdf::Term>>& nodes) {
  if (!nodes) return {"error: " + nodes.error().display()};
  std::vector<std::string> out;
  for (const rdf::Term& node : *nodes) out.push_back(prefixed(node.view()));
  return out;
}

using Texts = std::vector<std::string>;

// Each row is one shape ex:S over the data below; the focus nodes come back in N-Triples text
// order: literals, then IRIs, then blank nodes.
TEST(FocusNodes, TargetTable) {
  MatchAllowance matching;
  // The data holds a two-class subclass cycle, a class below it, a blank instance, and a named
  // graph whose triples no target should see.
  const rdf::Dataset data = trig(R"(
    ex:c1 a ex:C .
    ex:d1 a ex:D .
    ex:C rdfs:subClassOf ex:D .
    ex:D rdfs:subClassOf ex:C .
    ex:e1 a ex:E .
    ex:E rdfs:subClassOf ex:C .
    _:b a ex:C .
    ex:a ex:name "zeta", "alpha", ex:z, _:x .
    ex:g { ex:hidden a ex:C ; ex:name "in a named graph" . }
  )");
  struct Case {
    const char* name;
    const char* targets;
    Texts expected;
  };
  const Case cases[] = {
      {"a targetNode absent from the data is still a focus node",
       "sh:targetNode ex:nowhere",
       {"ex:nowhere"}},
      {"a literal targetNode",
       "sh:targetNode 7",
       {"\"7\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"a subclass cycle ends, each instance once",
       "sh:targetClass ex:D",
       {"ex:c1", "ex:d1", "ex:e1", "_:b"}},
      {"subclasses below a cycle are reached", "sh:targetClass ex:E", {"ex:e1"}},
      {"subjectsOf", "sh:targetSubjectsOf ex:name", {"ex:a"}},
      {"objectsOf yields literals, IRIs and blank nodes in text order",
       "sh:targetObjectsOf ex:name",
       {"\"alpha\"", "\"zeta\"", "ex:z", "_:x"}},
      {"two targets selecting one node give it once",
       "sh:targetNode ex:c1 ; sh:targetClass ex:C ; sh:targetSubjectsOf rdf:type",
       {"ex:c1", "ex:d1", "ex:e1", "_:b"}},
      {"no targets", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "; " is only added when there are targets, so the row without targets is still valid Turtle.
    const std::string targets = *c.targets ? std::string("; ") + c.targets : "";
    const CompiledShapes shapes = compiled("ex:S a sh:NodeShape " + targets + " .");
    EXPECT_EQ(
        texts(execute::shape_focus_nodes(shapes, "<http://example.org/S>", data, false, matching)),
        c.expected);
  }
}

// A shape that is also an rdfs:Class targets its own instances and those of its subclasses, but
// not instances of unrelated classes.
TEST(FocusNodes, ImplicitClassTargetsFollowSubclasses) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape, rdfs:Class .
  )");
  const rdf::Dataset data = trig(R"(
    ex:s1 a ex:S .
    ex:T rdfs:subClassOf ex:S .
    ex:t1 a ex:T .
    ex:other a ex:U .
  )");
  EXPECT_EQ(
      texts(execute::shape_focus_nodes(shapes, "<http://example.org/S>", data, false, matching)),
      (Texts{"ex:s1", "ex:t1"}));
}

// Four SPARQL-based shapes: a plain select, one whose ?this can stay unbound, and one whose VALUES
// produce nodes that include a literal and an IRI absent from the data. The last uses a target
// type whose parameter ex:object is bound to ex:y.
constexpr std::string_view kSparqlTargets = R"(
  ex:S a sh:NodeShape ;
    sh:target [ a sh:SPARQLTarget ;
      sh:select "SELECT ?this WHERE { ?this <http://example.org/p> ?o }" ] .
  ex:Unbound a sh:NodeShape ;
    sh:target [ a sh:SPARQLTarget ;
      sh:select "SELECT ?this WHERE { OPTIONAL { ?this <http://example.org/none> ?o } }" ] .
  ex:Computed a sh:NodeShape ;
    sh:target [ a sh:SPARQLTarget ;
      sh:select "SELECT ?this WHERE { VALUES ?this { <http://example.org/new> 'lit' <http://example.org/a> } }" ] .
  ex:Typed a sh:NodeShape ;
    sh:target [ a ex:PointsAt ; ex:object ex:y ] .
  ex:PointsAt a sh:SPARQLTargetType ;
    sh:parameter [ sh:path ex:object ] ;
    sh:select "SELECT ?this WHERE { ?this <http://example.org/p> $object }" .
)";

// With advanced false, SPARQL targets add nothing and cannot fail. With true they run, and an
// unbound ?this becomes an error.
TEST(FocusNodes, SparqlTargetsRunOnlyWhenAdvanced) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(kSparqlTargets);
  const rdf::Dataset data = trig(R"(
    ex:a ex:p ex:x .
    ex:b ex:p ex:y .
  )");
  struct Case {
    const char* shape;
    bool advanced;
    Texts expected;
  };
  const Case cases[] = {
      {"<http://example.org/S>", false, {}},
      {"<http://example.org/S>", true, {"ex:a", "ex:b"}},
      {"<http://example.org/Typed>", true, {"ex:b"}},
      {"<http://example.org/Computed>", true, {"\"lit\"", "ex:a", "ex:new"}},
      {"<http://example.org/Unbound>", false, {}},
      {"<http://example.org/Unbound>", true, {"error: SPARQL target returned an unbound ?this"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + (c.advanced ? " advanced" : " core"));
    EXPECT_EQ(texts(execute::shape_focus_nodes(shapes, c.shape, data, c.advanced, matching)),
              c.expected);
  }
}

// Compilation refuses a target query without ?this or of another form, so these targets are
// built by hand: the run must still refuse them rather than read a column that is not there.
TEST(FocusNodes, SparqlTargetResultsWithoutThisAreRefused) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled("ex:S a sh:NodeShape .");
  const rdf::Dataset data = trig("ex:a ex:p ex:x .");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT ?x WHERE { ?x <http://example.org/p> ?o }", "SPARQL target must project ?this"},
      {"ASK { ?x ?p ?o }", "SPARQL target did not return SELECT results"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto parsed = query::parse_query(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    // {&target, 1} below is a one-element span over this target.
    const compile::Target target{
        compile::Target::Sparql{std::make_shared<const NativeQuery>(std::move(*parsed)), {}}};
    const auto nodes =
        execute::focus_nodes_with_advanced(shapes, {&target, 1}, data, true, matching);
    ASSERT_FALSE(nodes);
    EXPECT_EQ(nodes.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(nodes.error().message(), message);
    // With advanced false the same target is skipped, so no error arises.
    EXPECT_EQ(
        texts(execute::focus_nodes_with_advanced(shapes, {&target, 1}, data, false, matching)),
        Texts{});
  }
}

// focus_nodes alone filters the target results and keeps target order. Together with use_shapes,
// the caller's list is taken exactly as given.
TEST(FocusNodes, SelectedFocusNodesApplyTheCallersSettings) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C .
  )");
  const rdf::Dataset data = trig(R"(
    ex:a a ex:C . ex:b a ex:C . ex:c a ex:C .
  )");
  // The targets of ex:S, taken from the compiled shapes and passed directly.
  const std::vector<compile::Target>& targets =
      shapes.shapes()[fixtures::shape_index(shapes, "ex:S")].targets;
  struct Case {
    const char* name;
    std::vector<const char*> focus_nodes;
    std::vector<const char*> use_shapes;
    Texts expected;
  };
  const Case cases[] = {
      {"targets alone", {}, {}, {"ex:a", "ex:b", "ex:c"}},
      {"focus nodes filter the targets, in target order",
       {"ex:c", "ex:nowhere", "ex:a"},
       {},
       {"ex:a", "ex:c"}},
      {"use_shapes alone changes nothing here", {}, {"ex:S"}, {"ex:a", "ex:b", "ex:c"}},
      {"both: the caller's list as given, duplicates and untargeted nodes kept",
       {"ex:c", "ex:nowhere", "ex:c"},
       {"ex:S"},
       {"ex:c", "ex:nowhere", "ex:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    for (const char* node : c.focus_nodes) options.focus_nodes.push_back(term(node));
    for (const char* shape : c.use_shapes) options.use_shapes.push_back(term(shape));
    rdf::Dataset copy = data;
    graph::ShapesBlankNodes blank_nodes(shapes.shapes_graph());
    MatchAllowance matching;
    RunData run(shapes, copy, blank_nodes, matching);
    auto ids = execute::selected_focus_ids(targets, run, options);
    ASSERT_TRUE(ids) << ids.error().display();
    Texts from_ids;
    // run.view turns the interned ids back into terms for printing.
    for (rdf::TermId id : *ids) from_ids.push_back(prefixed(run.view(id)));
    EXPECT_EQ(from_ids, c.expected);
  }
}

// A node listed twice with use_shapes is validated twice, and a node no target selects is
// validated against the used shapes.
TEST(FocusNodes, CallerFocusNodesAreValidatedAsListed) {
  // With use_shapes, ex:a fails sh:class ex:D twice and ex:nowhere fails once, giving 3 results.
  // Without it, the list only filters ex:S's targets, so only ex:a is checked, once, giving 1
  // result.
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:class ex:D .
  )");
  rdf::Dataset data = trig("ex:a a ex:C .");
  Options options = fixtures::options_with_depth(50);
  options.focus_nodes = {term("ex:a"), term("ex:nowhere"), term("ex:a")};
  options.use_shapes = {term("ex:S")};
  auto outcome = execute::validate(shapes, data, options, matching);
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_FALSE(outcome->conforms);
  EXPECT_NE(outcome->text.find("Results (3):"), std::string::npos) << outcome->text;

  options.use_shapes.clear();
  rdf::Dataset again = trig("ex:a a ex:C .");
  outcome = execute::validate(shapes, again, options, matching);
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_NE(outcome->text.find("Results (1):"), std::string::npos) << outcome->text;
}

// The shape is found only by its exact bracketed IRI text: a bare IRI, a prefixed name or a
// trailing space is Unknown. Deactivated and property shapes are still answered.
TEST(FocusNodes, ShapeFocusNodesFindsTheShapeByItsExactText) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:deactivated true .
    ex:N a sh:NodeShape ; sh:targetNode ex:n ; sh:property ex:P .
    ex:P sh:path ex:p ; sh:targetNode ex:b .
  )");
  const rdf::Dataset data = trig("ex:a ex:p ex:b .");
  const std::pair<const char*, Texts> cases[] = {
      {"<http://example.org/S>", {"ex:a"}},  // deactivated shapes are answered too
      {"<http://example.org/P>", {"ex:b"}},  // and property shapes
      {"http://example.org/S", {"error: Unknown shape: http://example.org/S"}},
      {"ex:S", {"error: Unknown shape: ex:S"}},
      {"<http://example.org/S> ", {"error: Unknown shape: <http://example.org/S> "}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto nodes = execute::shape_focus_nodes(shapes, text, data, true, matching);
    EXPECT_EQ(texts(nodes), expected);
    if (!nodes) {
      EXPECT_EQ(nodes.error().kind(), Error::Kind::Invalid);
    }
  }
}

// Lines are collected in a set, so node order does not matter, but shape order within a line is
// kept as the index gives it.
std::set<std::string> index_lines(const Result<execute::TargetingIndex>& index) {
  if (!index) return {"error: " + index.error().display()};
  std::set<std::string> lines;
  for (const auto& [node, shapes] : *index) {
    std::string line = prefixed(node.view()) + " <-";
    for (const rdf::Term& shape : shapes) line += " " + prefixed(shape.view());
    lines.insert(line);
  }
  return lines;
}

// Only active node shapes enter the index: the deactivated ex:Off and the property shape ex:P add
// nothing, and shapes in skip are left out. SPARQL targets run, and untargeted nodes are absent.
// Within a line the shapes appear as ex:A ex:B _:blank.
TEST(FocusNodes, TargetingIndexListsActiveNodeShapesPerNode) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(R"(
    ex:B a sh:NodeShape ; sh:targetClass ex:C .
    ex:A a sh:NodeShape ; sh:targetNode ex:x, ex:y .
    _:blank a sh:NodeShape ; sh:targetNode ex:x .
    ex:Off a sh:NodeShape ; sh:targetNode ex:x ; sh:deactivated true .
    ex:Skipped a sh:NodeShape ; sh:targetNode ex:x .
    ex:P sh:path ex:p ; sh:targetNode ex:x, ex:z .
    ex:Sparql a sh:NodeShape ;
      sh:target [ a sh:SPARQLTarget ;
        sh:select "SELECT ?this WHERE { ?this <http://example.org/p> ?o }" ] .
  )");
  const rdf::Dataset data = trig(R"(
    ex:x a ex:C .
    ex:w ex:p 1 .
    ex:untargeted a ex:D .
  )");
  const rdf::HashSet<rdf::Term> skip{term("ex:Skipped")};
  EXPECT_EQ(
      index_lines(execute::targeting_index(shapes, data, skip, matching)),
      (std::set<std::string>{"ex:x <- ex:A ex:B _:blank", "ex:y <- ex:A", "ex:w <- ex:Sparql"}));
  EXPECT_EQ(index_lines(execute::targeting_index(shapes, data, {}, matching)),
            (std::set<std::string>{"ex:x <- ex:A ex:B ex:Skipped _:blank", "ex:y <- ex:A",
                                   "ex:w <- ex:Sparql"}));
}

// The index runs SPARQL targets, so ex:Unbound's error stops the whole index.
TEST(FocusNodes, TargetingIndexPassesSparqlErrorsOn) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(kSparqlTargets);
  const auto index = execute::targeting_index(shapes, trig("ex:a ex:p ex:x ."), {}, matching);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().message(), "SPARQL target returned an unbound ?this");
}

}  // namespace
}  // namespace engine
