/*
 * Tests ReportClones::copy, which brings a term from a source dataset into the report and returns
 * the term the report uses for it. IRIs and literals pass through. A blank node is copied together
 * with every triple reachable from it through blank objects, in any graph, into the report's
 * default graph. Each root is recorded per source, so a repeated copy returns the recorded term
 * and adds nothing. Every copied triple counts against the OutputBound the clones were built with.
 */
#include "engine/graph/report_clones.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::graph {
namespace {

using namespace fixtures;

// The number of report triples whose subject is the term.
std::size_t described(const rdf::Dataset& report, const rdf::Term& node) {
  // A term absent from the report has no triples, so 0 is returned without counting.
  const auto id = report.find(node);
  return id ? report.count({.s = *id}) : 0;
}

TEST(ReportClones, NamedTermsAreReturnedAndNeverRecorded) {
  const rdf::Dataset source = trig("ex:a ex:p ex:b .");
  rdf::Dataset report;
  OutputBound output;
  ReportClones clones(output);
  EXPECT_EQ(clones.copy(source, report, iri("ex:a")), iri("ex:a"));
  EXPECT_EQ(clones.copy(source, report, literal("x")), literal("x"));
  // Neither call added a triple; returning the term is all that happens.
  EXPECT_TRUE(report.empty());
}

TEST(ReportClones, CopiesOncePerSourceWithFreshNestedLabels) {
  const rdf::Dataset source = trig(R"(
    _:b1 ex:p _:b2 .
    _:b2 ex:q _:b1 .
    ex:g { _:b2 ex:r "from a named graph" . }
  )");
  rdf::Dataset report;
  OutputBound output;
  ReportClones clones(output);
  EXPECT_EQ(clones.copy(source, report, blank("b1")), blank("b1"));
  // _:b2's triple from the named graph ex:g lands in the default graph beside its other one, and
  // the cycle back to _:b1 points at the root copy.
  EXPECT_TRUE(same_quads(report, trig(R"(
    _:b1 ex:p _:f .
    _:f ex:q _:b1 ; ex:r "from a named graph" .
  )")));
  EXPECT_EQ(described(report, blank("b1")), 1u);  // the root keeps its label
  EXPECT_FALSE(report.find(blank("b2")));         // nested nodes never do

  // A second copy of the same root finds it recorded and leaves the report at 3 triples.
  EXPECT_EQ(clones.copy(source, report, blank("b1")), blank("b1"));
  EXPECT_EQ(report.size(), 3u);
}

TEST(ReportClones, NodesReachedFromTwoRootsAreCopiedUnderEachRoot) {
  const rdf::Dataset source = trig(R"(
    _:r1 ex:p _:shared .
    _:r2 ex:p _:shared .
    _:shared ex:q "v" .
  )");
  rdf::Dataset report;
  OutputBound output;
  ReportClones clones(output);
  for (const char* root : {"r1", "r2", "shared"}) {
    ASSERT_TRUE(clones.copy(source, report, blank(root)).has_value()) << root;
  }
  // The shared node is copied afresh under each of r1 and r2 and once more as its own root, giving
  // five triples.
  EXPECT_TRUE(same_quads(report, trig(R"(
    _:r1 ex:p [ ex:q "v" ] .
    _:r2 ex:p [ ex:q "v" ] .
    _:shared ex:q "v" .
  )")));
  EXPECT_EQ(described(report, blank("shared")), 1u);
}

// Labels come from the documents: the data's _:b0 and the shapes' _:b0 are unrelated nodes and
// must not merge into one report node.
TEST(ReportClones, EqualLabelsFromTwoSourcesStayDistinct) {
  const rdf::Dataset data = trig(R"(_:b0 ex:name "data" .)");
  const rdf::Dataset shapes = trig("_:b0 sh:path ex:p .");
  rdf::Dataset report;
  OutputBound output;
  ReportClones clones(output);
  // The data's _:b0 is copied first and keeps its label, so the shapes' _:b0 must get another.
  const rdf::Term from_data = clones.copy(data, report, blank("b0")).value();
  const rdf::Term from_shapes = clones.copy(shapes, report, blank("b0")).value();
  EXPECT_EQ(from_data, blank("b0"));
  EXPECT_TRUE(from_shapes.is_blank());
  EXPECT_NE(from_shapes, from_data);
  EXPECT_TRUE(same_quads(report, trig(R"(_:x ex:name "data" . _:y sh:path ex:p .)")));
  EXPECT_EQ(described(report, from_shapes), 1u);
  // The repeat is looked up by source as well as node, so it returns the shapes' copy and adds
  // nothing.
  EXPECT_EQ(clones.copy(shapes, report, blank("b0")), from_shapes);
  EXPECT_EQ(report.size(), 2u);
}

TEST(ReportClones, ARootNeverTakesALabelTheReportAlreadyUses) {
  const rdf::Dataset data = trig(R"(_:result ex:p "v" .)");
  rdf::Dataset report = trig("_:result ex:focus ex:x .");
  OutputBound output;
  ReportClones clones(output);
  const rdf::Term copied = clones.copy(data, report, blank("result")).value();
  // _:result is already a subject in the report, so the copied root gets a fresh label and the
  // existing node keeps its single triple.
  EXPECT_NE(copied, blank("result"));
  EXPECT_EQ(described(report, copied), 1u);
  EXPECT_EQ(described(report, blank("result")), 1u);
}

TEST(ReportClones, ANodeWithoutTriplesIsRecordedAndAddsNothing) {
  const rdf::Dataset data = trig("ex:s ex:p _:object_only .");
  rdf::Dataset report;
  OutputBound output;
  ReportClones clones(output);
  // The node appears only as an object, so nothing is copied, yet both calls return it unchanged.
  EXPECT_EQ(clones.copy(data, report, blank("object_only")), blank("object_only"));
  EXPECT_EQ(clones.copy(data, report, blank("object_only")), blank("object_only"));
  EXPECT_TRUE(report.empty());
}

// A chain of blank nodes, each a root in its turn, copies the square of its length; the copies
// count against the output bound, and the copy that would pass it adds nothing.
TEST(ReportClones, CopiesCountAgainstTheOutputBound) {
  // Root _:b(i) copies 200 - i triples, so copying every root copies 200 + 199 + ... + 1 = 20,100.
  constexpr int kLength = 200;  // copying every node as a root copies 20,100 triples
  std::string text;
  for (int i = 0; i < kLength; ++i) {
    text += "_:b" + std::to_string(i) + " ex:next _:b" + std::to_string(i + 1) + " .\n";
  }
  const rdf::Dataset chain = trig(text);
  const auto copy_all = [&](ReportClones& clones, rdf::Dataset& report) -> std::string {
    for (int i = 0; i < kLength; ++i) {
      auto copied = clones.copy(chain, report, blank("b" + std::to_string(i)));
      if (!copied) return "b" + std::to_string(i) + ": " + copied.error().display();
    }
    return "ok";
  };
  // With a bound of 15,000, roots b0 to b98 copy 14,949 triples, and b99 would add 101 to reach
  // 15,050, so b99 fails. With 20,099, only the last root's single triple would pass the bound.
  const struct {
    std::uint64_t max_triples;
    std::string outcome;
  } cases[] = {
      {15'000, "b99: Validation report too large: its graph would exceed 15000 triples"},
      {20'099, "b199: Validation report too large: its graph would exceed 20099 triples"},
      {20'100, "ok"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.max_triples);
    rdf::Dataset report;
    OutputBound output({.triples = test.max_triples});
    ReportClones clones(output);
    EXPECT_EQ(copy_all(clones, report), test.outcome);
    if (test.outcome != "ok") {
      // The refused root has no triple in the report, so a failing copy writes none of its
      // description.
      EXPECT_EQ(described(report, blank(test.outcome.substr(0, test.outcome.find(':')))), 0u);
    }
  }
}

}  // namespace
}  // namespace engine::graph
