/*
 * Checks the inference entry points expand, expand_into, expand_inner and saturate. The tests
 * cover mode handling, list-rule errors, chosen RDFS and OWL RL consequences, which graphs results
 * land in, and agreement between the semi-naive and naive strategies. Most tests expand a copy of
 * the parsed data and compare it with the original through added. The assertions read added's
 * result as lines of prefixed names, with a fourth name for a named graph.
 */
#include "engine/inference.hpp"
#include "engine/graph/union_view.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/inference/fixpoint.hpp"
#include "graph_fixtures.hpp"
#include "inference_fixtures.hpp"

namespace engine::inference {
namespace {

using namespace fixtures;

// A failed expand is recorded, but the comparison still runs on whatever the copy holds.
std::set<std::string> inferred(const rdf::Dataset& data, std::string_view mode) {
  rdf::Dataset after = data;
  auto run = expand(after, mode);
  EXPECT_TRUE(run.has_value()) << run.error().display();
  return added(data, after);
}

Error failure(const rdf::Dataset& data, std::string_view mode) {
  rdf::Dataset after = data;
  auto run = expand(after, mode);
  EXPECT_FALSE(run.has_value());
  // When expand unexpectedly succeeds, a runtime error with the message "no error" is returned, so
  // the caller's kind and message checks fail visibly.
  return run ? Error::runtime("no error") : run.error();
}

TEST(InferenceModes, NoInferenceLeavesTheDataAlone) {
  const rdf::Dataset data = trig("ex:a ex:p ex:b .");
  // Both the empty mode and "none" leave the data unchanged.
  for (std::string_view mode : {"", "none"}) EXPECT_TRUE(inferred(data, mode).empty()) << mode;
}

TEST(InferenceModes, UnknownModesAreRefusedBeforeAnythingChanges) {
  const rdf::Dataset data = trig("ex:a ex:p ex:b .");
  // Mode names must match exactly: different case, partial names and a trailing space are all
  // refused.
  for (std::string_view mode : {"RDFS", "Both", "owl", "rdfs ", "None"}) {
    rdf::Dataset after = data;
    // Every entry point refuses with Unsupported and the message "inference: " plus the mode as
    // given.
    for (auto run :
         {expand(after, mode), expand_into(after, mode, iri("ex:g")), expand_inner(after, mode)}) {
      ASSERT_FALSE(run.has_value());
      EXPECT_EQ(run.error().kind(), Error::Kind::Unsupported);
      EXPECT_EQ(run.error().message(), "inference: " + std::string(mode));
    }
    // after equals data, which shows the refusal happens before anything is written.
    EXPECT_TRUE(added(data, after).empty());
  }
}

TEST(InferenceModes, EmptyDatasetGainsOnlyWhatTheAxiomsLeadTo) {
  const rdf::Dataset empty;
  // RDFS on an empty dataset has no triples to type, so it derives nothing.
  EXPECT_TRUE(inferred(empty, "rdfs").empty());
  const std::set<std::string> owl = inferred(empty, "owlrl");
  EXPECT_TRUE(owl.contains("owl:Thing rdf:type owl:Class"));
  EXPECT_TRUE(owl.contains("owl:Thing rdfs:subClassOf owl:Thing"));
  EXPECT_TRUE(owl.contains("xsd:string rdf:type rdfs:Datatype"));
  // The equivalence of owl:Thing and rdfs:Resource appears only in "both", which adds it in both
  // directions.
  EXPECT_FALSE(owl.contains("owl:Thing owl:equivalentClass rdfs:Resource"));
  const std::set<std::string> both = inferred(empty, "both");
  EXPECT_TRUE(both.contains("owl:Thing owl:equivalentClass rdfs:Resource"));
  EXPECT_TRUE(both.contains("rdfs:Resource owl:equivalentClass owl:Thing"));
}

TEST(RdfsInference, OneTripleGivesTheHandWorkedResult) {
  // From ex:a ex:p "x": ex:a is typed rdfs:Resource but the literal is not, and ex:p becomes a
  // property and its own subproperty. rdf:type and rdfs:subPropertyOf appear as predicates of the
  // derived triples, so they receive the same property triples.
  const std::set<std::string> expected = {
      "ex:a rdf:type rdfs:Resource",
      "ex:p rdf:type rdf:Property",
      "ex:p rdfs:subPropertyOf ex:p",
      "rdf:type rdf:type rdf:Property",
      "rdf:type rdfs:subPropertyOf rdf:type",
      "rdfs:subPropertyOf rdf:type rdf:Property",
      "rdfs:subPropertyOf rdfs:subPropertyOf rdfs:subPropertyOf",
  };
  EXPECT_EQ(inferred(trig("ex:a ex:p \"x\" ."), "rdfs"), expected);
}

// A range over a literal object would put a literal in subject position. The loop checks that no
// quad has a literal subject.
TEST(RdfsInference, RangeOverALiteralMakesNoTriple) {
  const rdf::Dataset data = trig("ex:p rdfs:range ex:C . ex:a ex:p \"x\" .");
  rdf::Dataset after = data;
  ASSERT_TRUE(expand(after, "rdfs"));
  after.for_each({}, [&](const rdf::QuadIds& q) {
    EXPECT_FALSE(after.term(q.s).is_literal()) << dump(after);
  });
  // ex:C is still typed rdfs:Resource, because it is the object of the range triple.
  EXPECT_TRUE(added(data, after).contains("ex:C rdf:type rdfs:Resource"));
}

TEST(RdfsInference, SubclassesAndSubpropertiesCloseTransitively) {
  const std::set<std::string> lines = inferred(trig(R"(
      ex:A rdfs:subClassOf ex:B . ex:B rdfs:subClassOf ex:C . ex:x a ex:A .
      ex:p rdfs:subPropertyOf ex:q . ex:q rdfs:subPropertyOf ex:r . ex:x ex:p ex:y .
      ex:r rdfs:domain ex:D .)"),
                                               "rdfs");
  // Each line needs two steps: ex:B reaches ex:C, ex:q reaches ex:r, and the domain of ex:r then
  // types ex:x as ex:D.
  for (const char* line :
       {"ex:x rdf:type ex:B", "ex:x rdf:type ex:C", "ex:A rdfs:subClassOf ex:C", "ex:x ex:r ex:y",
        "ex:p rdfs:subPropertyOf ex:r", "ex:x rdf:type ex:D"}) {
    EXPECT_TRUE(lines.contains(line)) << line;
  }
}

TEST(OwlRlInference, PropertyChainsJoinTheirMembers) {
  const std::set<std::string> lines = inferred(
      trig("ex:P owl:propertyChainAxiom (ex:p ex:q) . ex:a ex:p ex:b . ex:b ex:q ex:c ."), "owlrl");
  EXPECT_TRUE(lines.contains("ex:a ex:P ex:c"));
  // The chain is read in order, ex:p then ex:q, so only ex:a reaches ex:c.
  EXPECT_FALSE(lines.contains("ex:b ex:P ex:c"));
}

TEST(OwlRlInference, ListRuleErrors) {
  const struct {
    const char* data;
    const char* message;
  } cases[] = {
      {"ex:P owl:propertyChainAxiom (ex:p \"q\") .", "Property chain members must be IRIs"},
      {"ex:P owl:propertyChainAxiom (ex:p _:q) .", "Property chain members must be IRIs"},
      {"_:P owl:propertyChainAxiom (ex:p ex:q) .", "Property chain predicate must be an IRI"},
      {"ex:C owl:hasKey (ex:k \"k\") .", "Key properties must be IRIs"},
      {"ex:C owl:hasKey ex:l . ex:l rdf:first ex:k .",
       "Malformed RDF list at <http://example.org/l>"},
      {"ex:P owl:propertyChainAxiom ex:l . ex:l rdf:first ex:k ; rdf:rest ex:l .",
       "Cyclic RDF list at <http://example.org/l>"},
  };
  for (const auto& c : cases) {
    const Error error = failure(trig(c.data), "owlrl");
    EXPECT_EQ(error.kind(), Error::Kind::Invalid) << c.data;
    EXPECT_EQ(error.message(), c.message) << c.data;
  }
}

TEST(OwlRlInference, KeysMakeMembersSharingEveryKeySame) {
  const std::set<std::string> lines = inferred(trig(R"(
      ex:C owl:hasKey (ex:k ex:m) .
      ex:a a ex:C ; ex:k 1 ; ex:m "x" .
      ex:b a ex:C ; ex:k 1 ; ex:m "x" .
      ex:c a ex:C ; ex:k 1 ; ex:m "y" .
      ex:d ex:k 1 ; ex:m "x" .)"),
                                               "owlrl");
  // ex:a and ex:b are both ex:C and agree on ex:k and ex:m, so they are made equal in both
  // directions. ex:c differs on ex:m, and ex:d is not an ex:C, so neither is linked.
  EXPECT_TRUE(lines.contains("ex:a owl:sameAs ex:b"));
  EXPECT_TRUE(lines.contains("ex:b owl:sameAs ex:a"));
  EXPECT_FALSE(lines.contains("ex:a owl:sameAs ex:c"));
  EXPECT_FALSE(lines.contains("ex:a owl:sameAs ex:d"));
}

TEST(OwlRlInference, IntersectionsTypeOnlyMembersOfEveryClass) {
  const std::set<std::string> lines = inferred(trig(R"(
      ex:I owl:intersectionOf (ex:A ex:B) .
      ex:x a ex:A, ex:B . ex:y a ex:A .
      ex:z a ex:A . ex:C rdfs:subClassOf ex:B . ex:z a ex:C .)"),
                                               "owlrl");
  EXPECT_TRUE(lines.contains("ex:x rdf:type ex:I"));
  EXPECT_FALSE(lines.contains("ex:y rdf:type ex:I"));
  // ex:z becomes an ex:B only in a later iteration.
  EXPECT_TRUE(lines.contains("ex:z rdf:type ex:I"));
}

TEST(OwlRlInference, MaxCardinalityOneComparesByValue) {
  const struct {
    const char* cardinality;
    bool same;
  } cases[] = {{"\"1\"^^xsd:nonNegativeInteger", true},
               {"1", true},
               {"1.0", true},
               {"\"1\"^^xsd:double", true},
               {"2", false},
               {"\"1\"", false},
               {"\"one\"^^xsd:integer", false},
               {"ex:one", false}};
  for (const auto& c : cases) {
    const std::set<std::string> lines =
        inferred(trig(std::string("ex:R owl:onProperty ex:p ; owl:maxCardinality ") +
                      c.cardinality + " . ex:x a ex:R ; ex:p ex:y, ex:z ."),
                 "owlrl");
    EXPECT_EQ(lines.contains("ex:y owl:sameAs ex:z"), c.same) << c.cardinality;
  }
}

TEST(OwlRlInference, ASameAsChainClosesIntoItsClique) {
  // A chain of 60 sameAs links must close into a clique, with every pair linked, each node to
  // itself included.
  constexpr int kNodes = 60;
  const auto node = [](int i) { return "ex:x" + std::to_string(i); };
  std::string text = node(0) + " ex:p ex:o . ex:s ex:p " + node(kNodes - 1) + " .\n";
  for (int i = 1; i < kNodes; ++i) text += node(i - 1) + " owl:sameAs " + node(i) + " .\n";
  const std::set<std::string> lines = inferred(trig(text), "owlrl");
  for (int i = 0; i < kNodes; ++i) {
    for (int j = 0; j < kNodes; ++j) {
      // The pair j == i + 1 is skipped because the data already states it, and added does not
      // report it.
      if (j != i + 1) {
        EXPECT_TRUE(lines.contains(node(i) + " owl:sameAs " + node(j))) << i << j;
      }
    }
    // Besides the triples the data already holds.
    EXPECT_EQ(lines.contains(node(i) + " ex:p ex:o"), i != 0) << i;
    // The triple on x0 spreads to every other node, and the triple on x59 spreads the same way.
    EXPECT_EQ(lines.contains("ex:s ex:p " + node(i)), i != kNodes - 1) << i;
  }
}

TEST(InferenceGraphs, NamedGraphDataKeepsItsGraphs) {
  const rdf::Dataset data = trig("ex:g { ex:a a ex:C . } ex:C rdfs:subClassOf ex:D .");
  const std::set<std::string> lines = inferred(data, "rdfs");
  EXPECT_TRUE(lines.contains("ex:a rdf:type ex:D"));
  // ex:a rdf:type ex:C is already in ex:g, which the union view treats as present, so it is not
  // added again.
  EXPECT_FALSE(lines.contains("ex:a rdf:type ex:C"));
  // New triples go to the default graph, so no added line names ex:g.
  for (const std::string& line : lines) EXPECT_EQ(line.find("ex:g"), std::string::npos) << line;
}

TEST(InferenceGraphs, ExpandIntoWritesOnlyTheDestination) {
  const rdf::Dataset data = trig(R"(
      ex:g { ex:a a ex:C . ex:a a ex:D . }
      ex:C rdfs:subClassOf ex:D, ex:E .)");
  rdf::Dataset after = data;
  ASSERT_TRUE(expand_into(after, "rdfs", iri("ex:out")));
  const std::set<std::string> lines = added(data, after);
  EXPECT_TRUE(lines.contains("ex:a rdf:type ex:E ex:out"));
  // ex:D is already stated in ex:g, so only ex:E is new and is written to ex:out.
  EXPECT_FALSE(lines.contains("ex:a rdf:type ex:D ex:out"));
  EXPECT_FALSE(lines.contains("ex:a rdf:type ex:C ex:out"));
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with(" ex:out")) << line;
}

TEST(InferenceStrategies, SemiNaiveReachesWhatTheFullRoundsReach) {
  for (RuleSet rules : {RuleSet::Rdfs, RuleSet::OwlRl, RuleSet::Both})
    for (std::string_view fixture : {kOntology, kEqualities, kTransitivity}) {
      // Both strategies start from the union view, so they see the same input as expand.
      rdf::Dataset semi_naive = graph::with_union(trig(fixture));
      rdf::Dataset naive = semi_naive;
      ASSERT_TRUE(saturate(semi_naive, rules, Strategy::SemiNaive));
      ASSERT_TRUE(saturate(naive, rules, Strategy::Naive));
      EXPECT_EQ(semi_naive.size(), naive.size());
      // Equal sizes with nothing added in either direction means the two closures hold the same
      // quads.
      EXPECT_TRUE(added(naive, semi_naive).empty());
      EXPECT_TRUE(added(semi_naive, naive).empty());
    }
}

TEST(InferenceStrategies, TheOntologyYieldsItsKnownConsequences) {
  const std::set<std::string> lines = inferred(trig(kOntology), "owlrl");
  // Each line requires other rules to fire first, for example ex:ann typed ex:Parent only after
  // ex:HasChild is inferred.
  for (const char* line :
       {"ex:ann rdf:type ex:Parent", "ex:ann rdf:type ex:Agent", "ex:bob ex:hasParent ex:ann",
        "ex:cy ex:grandparent ex:ann", "ex:cy ex:ancestor ex:ann", "ex:rex rdf:type ex:Pet",
        "ex:red rdf:type ex:Colour", "ex:bob rdf:type ex:RedThing", "ex:x ex:colour ex:red",
        "ex:m1 owl:sameAs ex:m2", "ex:dee owl:sameAs ex:di", "ex:ann owl:sameAs ex:anne",
        "ex:cat ex:friend ex:ann", "ex:ann ex:friend ex:cy", "ex:bob rdf:type ex:Owner"}) {
    EXPECT_TRUE(lines.contains(line)) << line;
  }
}

}  // namespace
}  // namespace engine::inference
