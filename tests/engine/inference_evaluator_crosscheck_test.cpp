// Inference runs its rules on a dedicated join engine. This test derives the same closure the
// plain way, every rule a CONSTRUCT query on the SPARQL evaluator over the whole dataset in
// every round, and checks that both reach exactly the same quads.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/union_view.hpp"
#include "engine/inference.hpp"
#include "engine/inference/axioms.hpp"
#include "engine/inference/list_rules.hpp"
#include "engine/inference/rule_texts.hpp"
#include "graph_fixtures.hpp"
#include "inference_fixtures.hpp"
#include "query/prepared_query.hpp"
#include "query_runs.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::inference {
namespace {

using namespace fixtures;

// "rdfs" takes only the RDFS rules, "owlrl" only the OWL RL rules, and any other mode takes both.
// Each rule text is parsed once here so that every round reuses the prepared queries.
std::vector<query::PreparedQuery> prepared_rules(std::string_view mode) {
  std::vector<RuleText> rules;
  if (mode != "owlrl") rules.insert(rules.end(), rdfs_rules().begin(), rdfs_rules().end());
  if (mode != "rdfs") rules.insert(rules.end(), owl_rl_rules().begin(), owl_rl_rules().end());
  std::vector<query::PreparedQuery> prepared;
  for (const RuleText& rule : rules) prepared.emplace_back(parsed(rule_query_text(rule)));
  return prepared;
}

// Every subject, and every object that is not a literal, is typed rdfs:Resource in the default
// graph, whatever graph its quad came from. For ex:a ex:p "x" this gives only ex:a rdf:type
// rdfs:Resource. Predicates are not typed here.
void add_resource_typing(const rdf::Dataset& dataset, rdf::Dataset& additions) {
  const rdf::Term type = iri("rdf:type");
  const rdf::Term resource = iri("rdfs:Resource");
  dataset.for_each({}, [&](const rdf::QuadIds& q) {
    const rdf::QuadView v = dataset.quad(q);
    additions.insert(rdf::QuadView{v.subject, type, resource, std::nullopt});
    if (!v.object.is_literal()) additions.insert(rdf::QuadView{v.object, type, resource, {}});
  });
}

::testing::AssertionResult construct_into(const query::PreparedQuery& rule,
                                          const rdf::Dataset& dataset, rdf::Dataset& additions) {
  auto results = rule.execute(dataset);
  if (!results) return ::testing::AssertionFailure() << results.error().display();
  // The rules are CONSTRUCT queries, so the result is expected to hold Triples. std::get throws
  // bad_variant_access if it holds anything else.
  auto& triples = std::get<query::Triples>(*results);
  while (auto item = triples.next()) {
    // Each item is either an error or a triple, and the first error ends the rule with a failure.
    if (!*item) return ::testing::AssertionFailure() << item->error().display();
    const rdf::QuadView& t = **item;
    // Every constructed triple goes to the default graph.
    additions.insert(rdf::QuadView{t.subject, t.predicate, t.object, std::nullopt});
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult list_rules_into(rdf::Dataset& dataset, rdf::Dataset& additions) {
  // derive_keys needs the id of owl:sameAs in this dataset. Interning it is why the dataset is
  // taken by non-const reference.
  const rdf::TermId same_as = dataset.intern(iri("owl:sameAs"));
  std::vector<rdf::QuadIds> derived;
  const Derived out = [&](rdf::TermId s, rdf::TermId p, rdf::TermId o) {
    derived.push_back({s, p, o, rdf::kDefaultGraph});
  };
  // Both calls are evaluated while building the initializer list, so both derivations run before
  // either result is checked.
  for (auto run : {derive_property_chains(dataset, out), derive_keys(dataset, same_as, out)}) {
    if (!run) return ::testing::AssertionFailure() << run.error().display();
  }
  // The collected ids belong to dataset, so they are resolved to terms here before going into
  // additions, which interns its own ids.
  for (const rdf::QuadIds& q : derived) additions.insert(dataset.quad(q));
  return ::testing::AssertionSuccess();
}

// The fixpoint as written: axioms, resource typing, then rounds in which every rule sees the
// dataset as the round found it, until a round adds nothing.
::testing::AssertionResult plain_rounds(rdf::Dataset& dataset, std::string_view mode) {
  // The OWL axioms are added in "owlrl" and "both", and the flag is true only for "both".
  if (mode != "rdfs") axioms::owl(dataset, mode == "both");
  const std::vector<query::PreparedQuery> rules = prepared_rules(mode);
  rdf::Dataset additions;
  if (mode != "owlrl") add_resource_typing(dataset, additions);
  for (;;) {
    // Rules write to additions, not to dataset, so every rule in a round reads the same dataset.
    for (const query::PreparedQuery& rule : rules) {
      if (auto run = construct_into(rule, dataset, additions); !run) return run;
    }
    if (mode != "rdfs") {
      if (auto run = list_rules_into(dataset, additions); !run) return run;
    }
    // Inserting a quad that is already present does not grow the dataset, so an unchanged size
    // means the round derived nothing new and the fixpoint is reached.
    const std::size_t before = dataset.size();
    additions.for_each({}, [&](const rdf::QuadIds& q) { dataset.insert(additions.quad(q)); });
    if (dataset.size() == before) return ::testing::AssertionSuccess();
    // additions is cleared so the next round gathers only its own derivations.
    additions = rdf::Dataset();
  }
}

// Lines go into a set, so order is ignored and equal quads count once.
std::set<std::string> lines(const rdf::Dataset& dataset) {
  std::set<std::string> out;
  dataset.for_each({}, [&](const rdf::QuadIds& q) {
    std::string line;
    rdf::write_quad(line, dataset.quad(q));
    out.insert(std::move(line));
  });
  return out;
}

// What the plain rounds derive, added to the data the way `expand` adds it: every quad that the
// union of the data's graphs lacks goes to the default graph.
rdf::Dataset expected_expansion(const rdf::Dataset& data, std::string_view mode) {
  // The rules run over the union view, where named-graph triples are also in the default graph,
  // just as they are when expand runs.
  const rdf::Dataset union_view = graph::with_union(data);
  rdf::Dataset closure = union_view;
  EXPECT_TRUE(plain_rounds(closure, mode)) << mode;
  rdf::Dataset expected = data;
  closure.for_each({}, [&](const rdf::QuadIds& q) {
    const rdf::QuadView v = closure.quad(q);
    // A quad already in the union view is not added, so the lifted copies of named triples never
    // reach the expected default graph.
    if (!union_view.contains(v)) expected.insert(v);
  });
  return expected;
}

::testing::AssertionResult same_lines(const rdf::Dataset& actual, const rdf::Dataset& expected) {
  const std::set<std::string> got = lines(actual);
  const std::set<std::string> want = lines(expected);
  // On a mismatch, every line found on only one side is listed, labelled with the side it came
  // from.
  if (got == want) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (const std::string& line : got) {
    if (!want.contains(line)) failure << "only inferred by the engine: " << line << "\n";
  }
  for (const std::string& line : want) {
    if (!got.contains(line)) failure << "only inferred by the plain rounds: " << line << "\n";
  }
  return failure;
}

// Between them the fixtures reach every rule: sameAs in every position, property chains, keys,
// intersection, union and one-of lists, restrictions of cardinality one (plain and qualified),
// equivalences, the restriction subsumption rules, the RDFS vocabulary and named graphs.
constexpr std::string_view kFixtures[] = {
    kOntology,
    R"(
    ex:Q owl:onProperty ex:pet ; owl:maxQualifiedCardinality 1 ; owl:onClass ex:Cat .
    ex:T owl:onProperty ex:car ; owl:maxQualifiedCardinality 1.0 ; owl:onClass owl:Thing .
    ex:u a ex:Q, ex:T ; ex:pet ex:tom, ex:felix, ex:rex ; ex:car ex:c1, ex:c2 .
    ex:tom a ex:Cat . ex:felix a ex:Cat .
    ex:H1 owl:hasValue ex:v ; owl:onProperty ex:p1 . ex:H2 owl:hasValue ex:v ; owl:onProperty ex:p2 .
    ex:p1 rdfs:subPropertyOf ex:p2 .
    ex:S1 owl:someValuesFrom ex:A ; owl:onProperty ex:p1 .
    ex:S2 owl:someValuesFrom ex:B ; owl:onProperty ex:p1 .
    ex:S3 owl:someValuesFrom ex:A ; owl:onProperty ex:p2 .
    ex:A1 owl:allValuesFrom ex:A ; owl:onProperty ex:p2 .
    ex:A2 owl:allValuesFrom ex:B ; owl:onProperty ex:p2 .
    ex:A3 owl:allValuesFrom ex:A ; owl:onProperty ex:p1 .
    ex:A rdfs:subClassOf ex:B . ex:B a owl:Class .
    ex:w ex:p1 [ a ex:A ] .
    ex:m a rdfs:ContainerMembershipProperty . ex:bag ex:m "item" .
    ex:D a rdfs:Datatype . ex:lit ex:p2 "1"^^ex:D .
    ex:alias owl:sameAs ex:w . ex:q3 owl:sameAs ex:q1 . ex:z ex:q3 ex:alias ; ex:q1 ex:k .
    ex:K owl:hasKey (ex:kk ex:kl) . ex:k1 a ex:K ; ex:kk 5 ; ex:kl ex:v . ex:k2 a ex:K ; ex:kk 5 ; ex:kl ex:v .
    ex:g1 { ex:chain owl:propertyChainAxiom (ex:p1 ex:p2) . ex:k ex:p1 ex:w . }
)",
    kEqualities,
    kTransitivity,
};

// Each mode starts from a fresh copy of the parsed data, so one mode's inferences cannot feed the
// next.
void expect_engine_matches_plain_rounds(std::string_view fixture) {
  const rdf::Dataset data = trig(fixture);
  for (std::string_view mode : {"rdfs", "owlrl", "both"}) {
    rdf::Dataset engine = data;
    const auto run = expand(engine, mode);
    ASSERT_TRUE(run.has_value()) << run.error().display();
    // The mode and the whole fixture are printed with any failure to show which run differed.
    EXPECT_TRUE(same_lines(engine, expected_expansion(data, mode))) << mode << "\n" << fixture;
  }
}

TEST(InferenceCrossCheck, OntologyOfEveryRuleShape) {
  expect_engine_matches_plain_rounds(kFixtures[0]);
}

// kFixtures[1] is the inline fixture written just for this check.
TEST(InferenceCrossCheck, QualifiedCardinalitiesSubsumptionsKeysAndChainsInNamedGraphs) {
  expect_engine_matches_plain_rounds(kFixtures[1]);
}

TEST(InferenceCrossCheck, EqualitiesOfEveryKind) {
  expect_engine_matches_plain_rounds(kFixtures[2]);
}

TEST(InferenceCrossCheck, TransitivePropertiesOfEveryShape) {
  expect_engine_matches_plain_rounds(kFixtures[3]);
}

}  // namespace
}  // namespace engine::inference
