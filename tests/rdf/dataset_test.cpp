/*
 * Tests Dataset's term interning, quad storage and pattern lookups against brute-force std::set
 * models. rows collects a lookup's answers as a set, so results compare equal whatever order the
 * indexes walk them in. The tests cover the identity of literals and term kinds, every combination
 * of bound positions, copies made after freeze_terms, fresh blank nodes and duplicate removal in
 * insert_all.
 */
#include "rdf/dataset.hpp"

#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace rdf {
namespace {

using Row = std::tuple<TermId, TermId, TermId, TermId>;

std::set<Row> rows(const Dataset& d, QuadPattern p) {
  std::set<Row> out;
  d.for_each(p, [&](const QuadIds& q) { out.insert({q.s, q.p, q.o, q.g}); });
  return out;
}

// A plain literal and one typed xsd:string stay different terms, as do an IRI and a blank node
// with the same text.
TEST(Dataset, SimpleAndExplicitStringLiteralsAreDistinctTerms) {
  Dataset d;
  TermId simple = d.intern(TermView::literal("x"));
  TermId typed = d.intern(TermView::typed("x", kXsdString));
  TermId tagged = d.intern(TermView::tagged("x", "en"));
  EXPECT_NE(simple, typed);
  EXPECT_NE(simple, tagged);
  EXPECT_EQ(d.intern(TermView::literal("x")), simple);
  EXPECT_EQ(d.term(typed), TermView::typed("x", kXsdString));
  EXPECT_EQ(d.term(tagged), TermView::tagged("x", "en"));
  EXPECT_NE(d.intern(TermView::iri("x")), d.intern(TermView::blank("x")));
}

TEST(Dataset, EveryPatternIsAnsweredExactly) {
  Dataset d;
  std::vector<QuadIds> all;
  TermId t[4];
  for (int i = 0; i < 4; ++i) t[i] = d.intern(TermView::iri("http://e/" + std::to_string(i)));
  for (TermId s : t)
    for (TermId p : {t[0], t[1]})
      for (TermId o : {t[2], t[3]})
        for (TermId g : {kDefaultGraph, t[1], t[3]}) {
          // Drops the combinations whose id sum is a multiple of three, so the stored quads are
          // not a full cross product. Which ones are dropped depends on the ids intern returned.
          if ((s + p + o) % 3 == 0) continue;
          QuadIds q{s, p, o, g};
          EXPECT_TRUE(d.insert(q));
          all.push_back(q);
        }
  EXPECT_FALSE(d.insert(all.front()));  // set semantics
  EXPECT_EQ(d.size(), all.size());
  // Each of the 16 masks binds a subset of a stored quad's positions: bit 1 is s, 2 is p, 4 is o
  // and 8 is g, so mask 5 binds s and o. The expected answer is filtered from all by brute force.
  for (int mask = 0; mask < 16; ++mask) {
    for (const QuadIds& probe : all) {
      QuadPattern p;
      if (mask & 1) p.s = probe.s;
      if (mask & 2) p.p = probe.p;
      if (mask & 4) p.o = probe.o;
      if (mask & 8) p.g = probe.g;
      std::set<Row> expected;
      for (const QuadIds& q : all) {
        if ((p.s == kAny || p.s == q.s) && (p.p == kAny || p.p == q.p) &&
            (p.o == kAny || p.o == q.o) && (p.g == kAny || p.g == q.g))
          expected.insert({q.s, q.p, q.o, q.g});
      }
      ASSERT_EQ(rows(d, p), expected) << "mask " << mask;
      ASSERT_EQ(d.count(p), expected.size());
      // Default-graph lookups skip the cursor; they keep its order.
      std::vector<Row> walked, cursor;
      d.for_each(p, [&](const QuadIds& q) { walked.emplace_back(q.s, q.p, q.o, q.g); });
      QuadCursor c = d.match(p);
      for (QuadIds q; c.next(q);) cursor.emplace_back(q.s, q.p, q.o, q.g);
      ASSERT_EQ(walked, cursor) << "mask " << mask;
    }
  }
  std::set<Row> named;
  for (const QuadIds& q : all)
    if (q.g != kDefaultGraph) named.insert({q.s, q.p, q.o, q.g});
  // kAnyNamedGraph matches every quad outside the default graph.
  EXPECT_EQ(rows(d, {.g = kAnyNamedGraph}), named);
}

TEST(Dataset, CopiesAreIndependentAndShareFrozenTerms) {
  Dataset d;
  d.insert(QuadView{TermView::iri("http://s"), TermView::iri("http://p"), TermView::literal("v"),
                    std::nullopt});
  // After freeze_terms, the copy finds existing terms under the original's ids, while a term
  // interned only in the copy stays unknown to the original.
  d.freeze_terms();
  Dataset copy = d;
  copy.insert(QuadView{TermView::iri("http://s"), TermView::iri("http://p"), TermView::literal("w"),
                       std::nullopt});
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_FALSE(d.find(TermView::literal("w")));
  EXPECT_EQ(copy.find(TermView::literal("v")), d.find(TermView::literal("v")));
}

TEST(Dataset, FreshBlankNodesNeverCollide) {
  Dataset d;
  std::set<TermId> seen;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert(d.fresh_blank_node()).second);
  EXPECT_TRUE(d.term(*seen.begin()).is_blank());
}

TEST(Dataset, BulkInsertDeduplicates) {
  Dataset d;
  TermId a = d.intern(TermView::iri("http://a"));
  // The two identical default-graph quads collapse into one. The third differs only in its graph,
  // so the size is 2 and a is the only graph name.
  std::vector<QuadIds> quads{{a, a, a, kDefaultGraph}, {a, a, a, kDefaultGraph}, {a, a, a, a}};
  d.insert_all(quads);
  EXPECT_EQ(d.size(), 2u);
  EXPECT_EQ(d.graph_names(), std::vector<TermId>{a});
}

}  // namespace
}  // namespace rdf
