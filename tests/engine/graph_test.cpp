/*
 * Checks the graph helpers: how store_quad rewrites an object, how serialize writes a dataset as
 * N-Quads text, where check_utf8 reports a bad byte, and how with_union, add_union and
 * commit_additions move triples between a dataset's graphs. Serialized output is compared as a
 * multiset of lines, so the order of quads in the text does not matter but repeated lines still
 * count. The constants kS, kP and kG and the dataset from named_and_default are shared by the
 * union and commit tests.
 */
#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "engine/graph/union_view.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace engine::graph {
namespace {

using rdf::TermView;

constexpr TermView kS = TermView::iri("http://e/s");
constexpr TermView kP = TermView::iri("http://e/p");
constexpr TermView kG = TermView::iri("http://e/g");

// Splits on newlines into a multiset. A final newline adds no empty entry, because getline fails
// once the input ends, and empty text gives an empty multiset.
std::multiset<std::string> lines_of(const std::string& nquads) {
  std::multiset<std::string> lines;
  std::istringstream in(nquads);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// EXPECT_TRUE records a failed serialization without stopping the test; value_or("") then gives an
// empty multiset, so the later comparison fails with a readable diff instead of throwing.
std::multiset<std::string> serialized(const rdf::Dataset& dataset) {
  auto text = serialize(dataset);
  EXPECT_TRUE(text.has_value());
  return lines_of(text.value_or(""));
}

// Only the simple literal changes: it becomes the explicit xsd:string typed form. Typed, tagged,
// IRI and blank objects come back unchanged.
TEST(StoreQuad, OnlySimpleStringObjectsTakeTheExplicitForm) {
  struct Case {
    TermView object;
    TermView expected;
  };
  const Case cases[] = {
      {TermView::literal("x"), TermView::typed("x", rdf::kXsdString)},
      {TermView::typed("x", rdf::kXsdString), TermView::typed("x", rdf::kXsdString)},
      {TermView::tagged("x", "en"), TermView::tagged("x", "en")},
      {TermView::typed("1", "http://www.w3.org/2001/XMLSchema#integer"),
       TermView::typed("1", "http://www.w3.org/2001/XMLSchema#integer")},
      {TermView::iri("http://e/o"), TermView::iri("http://e/o")},
      {TermView::blank("b"), TermView::blank("b")},
  };
  for (const Case& c : cases) {
    rdf::QuadView rewritten = store_quad({kS, kP, c.object, kG});
    // Streaming the object's value names the failing case in the message.
    EXPECT_EQ(rewritten.object, c.expected) << c.object.value;
    EXPECT_EQ(rewritten.subject, kS);
    EXPECT_EQ(rewritten.predicate, kP);
    EXPECT_EQ(rewritten.graph, kG);
  }
}

// A quad in the default graph is written with three terms, and one in a named graph ends with the
// graph name as a fourth term.
TEST(Serialize, WritesOneLinePerQuadWithTheGraphNameOnlyOutsideTheDefaultGraph) {
  rdf::Dataset dataset;
  // The quote and the newline in this literal must come out as the escapes \" and \n for the line
  // to stay on one line.
  dataset.insert(rdf::QuadView{kS, kP, TermView::literal("a \"q\"\n"), std::nullopt});
  dataset.insert(rdf::QuadView{TermView::blank("b0"), kP, TermView::tagged("x", "en"), kG});
  dataset.insert(rdf::QuadView{kS, kP, TermView::typed("x", rdf::kXsdString), std::nullopt});
  EXPECT_EQ(serialized(dataset),
            (std::multiset<std::string>{
                R"(<http://e/s> <http://e/p> "a \"q\"\n" .)",
                R"(_:b0 <http://e/p> "x"@en <http://e/g> .)",
                R"(<http://e/s> <http://e/p> "x"^^<http://www.w3.org/2001/XMLSchema#string> .)",
            }));
}

TEST(Serialize, EmptyDatasetIsTheEmptyString) {
  // value() throws if serialize failed, which also fails the test.
  EXPECT_EQ(serialize(rdf::Dataset()).value(), "");
}

TEST(CheckUtf8, NamesTheOffsetOfTheFirstBadByte) {
  EXPECT_TRUE(check_utf8("caf\xC3\xA9").has_value());
  auto bad = check_utf8("ab\xED\xA0\x80");  // an encoded surrogate
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), Error::Kind::Runtime);
  // Index 2 is the position of the first byte of the bad sequence, just after "ab".
  EXPECT_EQ(bad.error().display(), "invalid utf-8 sequence from index 2");
}

// Holds three quads: "in both" in the default graph and in kG, and "named only" only in kG.
rdf::Dataset named_and_default() {
  rdf::Dataset dataset;
  dataset.insert(rdf::QuadView{kS, kP, TermView::literal("in both"), std::nullopt});
  dataset.insert(rdf::QuadView{kS, kP, TermView::literal("in both"), kG});
  dataset.insert(rdf::QuadView{kS, kP, TermView::literal("named only"), kG});
  return dataset;
}

TEST(WithUnion, LiftsNamedTriplesOnceAndLeavesTheSourceAlone) {
  rdf::Dataset data = named_and_default();
  rdf::Dataset united = with_union(data);
  EXPECT_EQ(data.size(), 3u);
  // Only "named only" is lifted into the default graph, which already holds "in both", so the
  // default graph ends with 2 triples. The named graph still holds its 2, and data.size() of 3
  // shows the source is untouched.
  EXPECT_EQ(united.default_graph_size(), 2u);
  EXPECT_EQ(united.named_graphs_size(), 2u);
  EXPECT_TRUE(united.contains(rdf::QuadView{kS, kP, TermView::literal("named only"), {}}));
}

TEST(WithUnion, WithoutNamedGraphsEqualsACopy) {
  rdf::Dataset data;
  data.insert(rdf::QuadView{kS, kP, TermView::literal("x"), std::nullopt});
  // With no named graphs there is nothing to lift, so the union serializes exactly like the input.
  EXPECT_EQ(serialized(with_union(data)), serialized(data));
}

TEST(AddUnion, BuildsTheSameUnionInPlace) {
  rdf::Dataset data = named_and_default();
  add_union(data);
  EXPECT_EQ(serialized(data), serialized(with_union(named_and_default())));
}

// before is the union view the run started from, and after adds "inferred" in the default graph
// and in kG. Only quads in after but not in before are written to data, in the graph they were
// added to. The lifted default-graph copy of "named only" is already in before, so data keeps its
// three lines and gains two.
TEST(CommitAdditions, BringsBackOnlyWhatTheRunCreatedInTheGraphItWroteTo) {
  rdf::Dataset data = named_and_default();
  rdf::Dataset before = with_union(data);
  rdf::Dataset after = before;
  after.insert(rdf::QuadView{kS, kP, TermView::literal("inferred"), std::nullopt});
  after.insert(rdf::QuadView{kS, kP, TermView::literal("inferred"), kG});
  commit_additions(data, before, after);
  EXPECT_EQ(serialized(data), (std::multiset<std::string>{
                                  R"(<http://e/s> <http://e/p> "in both" .)",
                                  R"(<http://e/s> <http://e/p> "in both" <http://e/g> .)",
                                  R"(<http://e/s> <http://e/p> "named only" <http://e/g> .)",
                                  R"(<http://e/s> <http://e/p> "inferred" .)",
                                  R"(<http://e/s> <http://e/p> "inferred" <http://e/g> .)",
                              }));
}

// The two datasets are built separately, so their term ids cannot be compared and terms must be
// matched by value.
TEST(CommitAdditions, ComparesTermsExactlyAcrossDatasets) {
  // Different datasets intern the same terms under different ids, and the literal forms differ.
  rdf::Dataset before;
  before.insert(rdf::QuadView{kS, kP, TermView::literal("x"), std::nullopt});
  rdf::Dataset after;
  after.insert(rdf::QuadView{kP, kP, kP, std::nullopt});
  // Equal to the quad in before, so it is not copied.
  after.insert(rdf::QuadView{kS, kP, TermView::literal("x"), std::nullopt});
  // The explicit xsd:string form differs from the simple literal in before, so it counts as new.
  after.insert(rdf::QuadView{kS, kP, TermView::typed("x", rdf::kXsdString), std::nullopt});
  // The same triple as in before but in kG, and the graph is part of the match, so it counts as
  // new.
  after.insert(rdf::QuadView{kS, kP, TermView::literal("x"), kG});
  rdf::Dataset added;
  commit_additions(added, before, after);
  EXPECT_EQ(serialized(added),
            (std::multiset<std::string>{
                R"(<http://e/p> <http://e/p> <http://e/p> .)",
                R"(<http://e/s> <http://e/p> "x"^^<http://www.w3.org/2001/XMLSchema#string> .)",
                R"(<http://e/s> <http://e/p> "x" <http://e/g> .)",
            }));
}

}  // namespace
}  // namespace engine::graph
