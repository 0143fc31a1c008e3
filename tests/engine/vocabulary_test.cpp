/*
 * Tests check_vocabulary, which scans a shapes dataset and refuses SHACL-namespace vocabulary it
 * does not implement, returning an Unsupported error that names the first offence. Only quads
 * whose subject is in the given set of shape nodes are checked. The exception is that, with
 * advanced on, sh:SHACLFunction, sh:Function and sh:JSFunction are refused on any node.
 * check_cases runs each graph against one fixed set and either compares the message or expects
 * success.
 */
#include "engine/compile/vocabulary.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::compile {
namespace {

using fixtures::term;
using fixtures::trig;

// One graph in TriG, whether advanced is on, and the expected refusal message.
struct Case {
  const char* graph;
  bool advanced;
  std::optional<std::string> message;  // none: the graph passes
};

// ex:S and ex:Rule are the known nodes of every case; anything else is outside the shapes.
void check_cases(const std::vector<Case>& cases) {
  const rdf::HashSet<rdf::Term> known = {term("ex:S"), term("ex:Rule")};
  for (const Case& c : cases) {
    // Labels a failing case with its graph and mode.
    SCOPED_TRACE(std::string(c.graph) + (c.advanced ? " (advanced)" : ""));
    const auto checked = check_vocabulary(trig(c.graph), c.advanced, known);
    if (!c.message) {
      EXPECT_TRUE(checked) << checked.error().display();
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind(), Error::Kind::Unsupported);
    EXPECT_EQ(checked.error().message(), *c.message);
  }
}

TEST(VocabularyCheck, ImplementedVocabularyPasses) {
  // Implemented predicates and types pass on known nodes, as do names outside the SHACL namespace
  // such as ex:own and ex:Mine. sh:rule, sh:target, sh:construct and sh:condition pass only with
  // advanced on.
  check_cases({
      {"ex:S a sh:NodeShape ; sh:targetNode ex:n ; sh:targetClass ex:C ; "
       "sh:targetSubjectsOf ex:p ; sh:targetObjectsOf ex:p ; sh:sparql [] ; sh:expression [] ; "
       "sh:property [] ; sh:closed true ; sh:qualifiedValueShapesDisjoint true ; "
       "sh:intersection () ; sh:labelTemplate \"x\" .",
       false, std::nullopt},
      {"ex:S a sh:PropertyShape, sh:SPARQLFunction, sh:TripleRule, ex:Mine ; ex:own ex:x .", false,
       std::nullopt},
      {"ex:S sh:rule ex:Rule ; sh:target [] ; sh:condition ex:S . "
       "ex:Rule a sh:SPARQLRule ; sh:construct \"CONSTRUCT {} WHERE {}\" .",
       true, std::nullopt},
      // Nodes outside the shapes may say anything, function types included without advanced.
      {"ex:Path sh:foo ex:x ; a sh:Shape . ex:F a sh:SHACLFunction ; sh:rule ex:y .", false,
       std::nullopt},
      {"ex:F a sh:SPARQLFunction .", true, std::nullopt},
  });
}

TEST(VocabularyCheck, Refusals) {
  // Advanced-only predicates are refused as "<name> requires advanced=True". Unknown SHACL
  // predicates give the name, "on" and the subject in N-Triples. Unknown or function types give
  // their name alone. sh:entailment stays refused even with advanced on.
  check_cases({
      {"ex:S sh:rule ex:Rule .", false, "sh:rule requires advanced=True"},
      {"ex:S sh:target [] .", false, "sh:target requires advanced=True"},
      {"ex:Rule sh:construct \"CONSTRUCT {} WHERE {}\" .", false,
       "sh:construct requires advanced=True"},
      {"ex:Rule sh:condition ex:S .", false, "sh:condition requires advanced=True"},
      {"ex:S sh:foo ex:x .", true, "sh:foo on <http://example.org/S>"},
      {"ex:S sh:foo ex:x .", false, "sh:foo on <http://example.org/S>"},
      {"ex:S sh:entailment ex:x .", true, "sh:entailment on <http://example.org/S>"},
      // The namespace itself as a predicate has an empty local name.
      {"ex:S <http://www.w3.org/ns/shacl#> ex:x .", false, "sh: on <http://example.org/S>"},
      {"ex:S a sh:Shape .", false, "sh:Shape"},
      {"ex:Rule a sh:ValidationReport .", true, "sh:ValidationReport"},
      {"ex:S a sh:SHACLFunction .", false, "sh:SHACLFunction"},
      // With advanced, function types are refused on any node.
      {"ex:F a sh:SHACLFunction .", true, "sh:SHACLFunction"},
      {"ex:F a sh:Function .", true, "sh:Function"},
      {"ex:F a sh:JSFunction .", true, "sh:JSFunction"},
  });
}

TEST(VocabularyCheck, BlankNodeShapesAreNamedByTheirLabel) {
  const rdf::Dataset shapes = trig("_:shape sh:foo ex:x .");
  // The known set here holds the blank node itself, and the message writes it as _:shape.
  const auto checked = check_vocabulary(shapes, false, {fixtures::blank("shape")});
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), "sh:foo on _:shape");
}

TEST(VocabularyCheck, TheFirstOffenceInScanOrderIsReported) {
  const rdf::Dataset shapes = trig(R"(
    ex:S sh:foo ex:x ; sh:bar ex:y ; a sh:Shape .
    ex:Rule sh:baz ex:z .
  )");
  std::optional<std::string> first;
  const rdf::HashSet<rdf::Term> known = {term("ex:S"), term("ex:Rule")};
  // Rebuilds the expected message from the first quad in the dataset's own order, so the test
  // holds whichever of the four quads the scan meets first.
  shapes.for_each({}, [&](const rdf::QuadIds& q) {
    if (first) return;
    const rdf::QuadView quad = shapes.quad(q);
    // In this graph only the rdf:type quad ends in "type", and its object is sh:Shape.
    if (quad.predicate.value.ends_with("type")) {
      first = "sh:Shape";
    } else {
      // The local name is the predicate with the SHACL namespace cut off, e.g. sh:foo gives "foo".
      first = "sh:" + std::string(quad.predicate.value.substr(rdf::vocab::kSh.size())) + " on " +
              rdf::to_ntriples(quad.subject);
    }
  });
  const auto checked = check_vocabulary(shapes, true, known);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), first);
}

}  // namespace
}  // namespace engine::compile
