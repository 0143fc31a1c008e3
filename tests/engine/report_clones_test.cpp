#include "engine/report_clones.hpp"

#include <gtest/gtest.h>

#include "hand_built.hpp"

namespace engine::graph {
namespace {

using namespace hand_built;

TEST(ReportClones, NamedTermsAreReturnedAndNeverRecorded) {
  rdf::Dataset source, report;
  add(source, "ex:a", "ex:p", "ex:b");
  ReportClones clones;
  EXPECT_EQ(clones.copy(source, report, iri("ex:a")), iri("ex:a"));
  EXPECT_EQ(clones.copy(source, report, literal("x")), literal("x"));
  EXPECT_TRUE(report.empty());
}

TEST(ReportClones, CopiesOncePerSourceWithFreshNestedLabels) {
  rdf::Dataset source, report;
  add(source, "_:b1", "ex:p", "_:b2");
  add(source, "_:b2", "ex:q", "_:b1");
  add(source, "_:b2", "ex:r", "\"v\"", "ex:g");  // named graphs are copied too
  ReportClones clones;
  EXPECT_EQ(clones.copy(source, report, blank("b1")), blank("b1"));
  rdf::Dataset expected;
  add(expected, "_:b1", "ex:p", "_:f");
  add(expected, "_:f", "ex:q", "_:b1");
  add(expected, "_:f", "ex:r", "\"v\"");
  EXPECT_TRUE(isomorphic(report, expected)) << dump(report);
  EXPECT_FALSE(report.find(blank("b2")));  // nested nodes never keep their label

  EXPECT_EQ(clones.copy(source, report, blank("b1")), blank("b1"));
  EXPECT_EQ(report.size(), 3u);
}

TEST(ReportClones, NodesReachedFromTwoRootsAreCopiedUnderEachRoot) {
  rdf::Dataset source, report;
  add(source, "_:r1", "ex:p", "_:shared");
  add(source, "_:r2", "ex:p", "_:shared");
  add(source, "_:shared", "ex:q", "\"v\"");
  ReportClones clones;
  clones.copy(source, report, blank("r1"));
  clones.copy(source, report, blank("r2"));
  clones.copy(source, report, blank("shared"));
  rdf::Dataset expected;
  add(expected, "_:r1", "ex:p", "_:f1");
  add(expected, "_:f1", "ex:q", "\"v\"");
  add(expected, "_:r2", "ex:p", "_:f2");
  add(expected, "_:f2", "ex:q", "\"v\"");
  add(expected, "_:shared", "ex:q", "\"v\"");
  EXPECT_TRUE(isomorphic(report, expected)) << dump(report);
}

// Labels come from the documents: the data's _:b0 and the shapes' _:b0 are unrelated nodes and
// must not merge into one report node.
TEST(ReportClones, EqualLabelsFromTwoSourcesStayDistinct) {
  rdf::Dataset data, shapes, report;
  add(data, "_:b0", "ex:name", "\"data\"");
  add(shapes, "_:b0", "sh:path", "ex:p");
  ReportClones clones;
  const rdf::Term from_data = clones.copy(data, report, blank("b0"));
  const rdf::Term from_shapes = clones.copy(shapes, report, blank("b0"));
  EXPECT_EQ(from_data, blank("b0"));
  ASSERT_TRUE(from_shapes.is_blank());
  EXPECT_NE(from_shapes, from_data);
  rdf::Dataset expected;
  add(expected, from_data, iri("ex:name"), literal("data"));
  add(expected, from_shapes, iri("sh:path"), iri("ex:p"));
  EXPECT_TRUE(isomorphic(report, expected)) << dump(report);
  EXPECT_EQ(clones.copy(shapes, report, blank("b0")), from_shapes);
  EXPECT_EQ(report.size(), 2u);
}

TEST(ReportClones, ARootNeverTakesALabelTheReportAlreadyUses) {
  rdf::Dataset data, report;
  add(report, "_:result", "ex:focus", "ex:x");
  add(data, "_:result", "ex:p", "\"v\"");
  ReportClones clones;
  const rdf::Term copied = clones.copy(data, report, blank("result"));
  EXPECT_NE(copied, blank("result"));
  EXPECT_EQ(report.size(), 2u);
  // A node without triples is recorded and adds nothing.
  EXPECT_EQ(clones.copy(data, report, blank("nothing")), blank("nothing"));
  EXPECT_EQ(report.size(), 2u);
}

}  // namespace
}  // namespace engine::graph
