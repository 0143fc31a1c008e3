// Datasets filled with memory running out at each allocation in turn: every run ends in
// std::bad_alloc or the whole dataset, and what a failure leaves behind is destroyed without a
// leak (the leak checker watches) or a crash.
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_shortage.hpp"
#include "rdf/dataset.hpp"

namespace rdf {
namespace {

constexpr int kQuads = 600;

// Enough quads for every index to grow a few levels, through both ways of inserting. The terms
// are written into a buffer, so that the allocations counted are the dataset's own.
void fill(Dataset& dataset, bool bulk) {
  std::vector<QuadIds> quads;
  if (bulk) quads.reserve(kQuads);
  char text[64];
  auto term = [&](const char* format, int i, bool literal) {
    std::snprintf(text, sizeof text, format, i);
    return dataset.intern(literal ? TermView::literal(text) : TermView::iri(text));
  };
  for (int i = 0; i < kQuads; ++i) {
    const QuadIds quad{term("http://e/s%d", i, false), term("http://e/p%d", i % 7, false),
                       term("a literal of some length, number %d", i, true),
                       i % 3 == 0 ? term("http://e/g%d", i % 2, false) : kDefaultGraph};
    if (bulk) {
      quads.push_back(quad);
    } else {
      dataset.insert(quad);
    }
  }
  if (bulk) dataset.insert_all(quads);
}

TEST(DatasetUnderMemoryShortage, EveryFailedAllocationLeavesADatasetThatIsDestroyedCleanly) {
  Dataset source;
  fill(source, false);
  const std::vector<std::pair<const char*, std::function<void(Dataset&)>>> ways = {
      {"one by one", [](Dataset& d) { fill(d, false); }},
      {"in bulk", [](Dataset& d) { fill(d, true); }},
      {"copied", [&](Dataset& d) { d = source; }},
  };
  for (const auto& [way, make] : ways) {
    SCOPED_TRACE(way);
    const long needed = testing::allocations_made_by([&] {
      Dataset dataset;
      make(dataset);
      ASSERT_EQ(dataset.size(), static_cast<std::size_t>(kQuads));
    });
    long failures = 0;
    for (long allowed = 0; allowed <= needed; ++allowed) {
      Dataset dataset;
      if (testing::runs_out_of_memory(allowed, [&] { make(dataset); })) {
        ++failures;
      } else {
        ASSERT_EQ(dataset.size(), static_cast<std::size_t>(kQuads))
            << "after " << allowed << " allocations";
      }
    }
    EXPECT_GT(failures, needed / 2);
  }
}

}  // namespace
}  // namespace rdf
