/*
 * Checks that insert_all gives the same dataset as inserting the same quads one at a time. It uses
 * 70,000 interned IRIs so that term ids exceed 65535, and it lists every quad twice. The two
 * datasets are compared by size and by the results of for_each under four patterns, in order, so a
 * bulk load must also keep the iteration order.
 */
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rdf/dataset.hpp"

namespace rdf {
namespace {

// Bulk loads sort their keys digit by digit; ids past 65535 exercise the high digits, and
// repeated quads the set semantics.
TEST(DatasetBulkLoad, MatchesOneByOneInsertionForLargeIds) {
  Dataset bulk, single;
  std::vector<TermId> ids;
  for (int i = 0; i < 70000; ++i) {
    std::string iri = "http://x/" + std::to_string(i);
    ids.push_back(bulk.intern(TermView::iri(iri)));
    single.intern(TermView::iri(iri));
  }
  // A fixed seed keeps the quads the same on every run. Predicates come from only three ids, so
  // the pattern on ids[1] matches many quads.
  std::mt19937 random(42);
  std::vector<QuadIds> quads;
  for (int i = 0; i < 20000; ++i) {
    auto pick = [&] { return ids[random() % ids.size()]; };
    QuadIds q{pick(), ids[random() % 3], pick(), i % 4 == 0 ? pick() : kDefaultGraph};
    quads.push_back(q);
    quads.push_back(q);
  }
  for (const QuadIds& q : quads) single.insert(q);
  bulk.insert_all(quads);
  ASSERT_EQ(bulk.size(), single.size());
  using Row = std::tuple<TermId, TermId, TermId, TermId>;
  for (QuadPattern pattern : {QuadPattern{}, QuadPattern{.p = ids[1]}, QuadPattern{.o = ids[7]},
                              QuadPattern{.g = kAnyNamedGraph}}) {
    std::vector<Row> from_bulk, from_single;
    bulk.for_each(pattern, [&](const QuadIds& q) { from_bulk.emplace_back(q.s, q.p, q.o, q.g); });
    single.for_each(pattern,
                    [&](const QuadIds& q) { from_single.emplace_back(q.s, q.p, q.o, q.g); });
    EXPECT_EQ(from_bulk, from_single);
  }
}

}  // namespace
}  // namespace rdf
