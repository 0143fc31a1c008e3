// Runs the JSON-LD reader with memory running out at each allocation in turn. Memory stays
// exhausted from then on, as it does in a real shortage, so the unwinding itself finds none:
// every run must end in std::bad_alloc or in the full result, never in std::terminate (a
// destructor that allocates, an exception thrown through a noexcept frame) or a crash.
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "allocation_shortage.hpp"
#include "rdf/jsonld_reader.hpp"
#include "read_support.hpp"

namespace rdf {
namespace {

// Exercises the context algorithms (scoped, protected, prefixes), expansion of lists, maps,
// reverse properties and JSON literals, and the node map.
constexpr const char* kDocument = R"({
  "@context": {
    "e": "http://e.org/", "@vocab": "http://v.org/",
    "knows": {"@id": "e:knows", "@context": {"name": "e:name"}},
    "tags": {"@id": "e:tags", "@container": "@list"},
    "byLang": {"@id": "e:label", "@container": "@language"},
    "data": {"@id": "e:data", "@type": "@json"},
    "Person": {"@id": "e:Person", "@context": {"age": {"@id": "e:age", "@protected": true}}},
    "parentOf": {"@reverse": "e:child"}
  },
  "@graph": [
    {"@id": "e:a", "@type": "Person", "age": 41, "knows": {"@id": "e:b", "name": "B"},
     "tags": ["x", ["y", 2.5], {"@value": "z", "@language": "en"}],
     "byLang": {"en": "one", "fr": ["un", "une"]}, "data": {"k": [1, {"m": null}]},
     "parentOf": {"@id": "e:c"}},
    {"@id": "_:n", "e:p": [{"@id": "e:a"}, true, "text"]}
  ]
})";

std::expected<std::vector<std::string>, std::string> read_document() {
  testing::LineSink sink;
  auto read = read_jsonld(kDocument, {}, sink);
  if (!read) return std::unexpected(read.error().message);
  return std::move(sink.lines);
}

TEST(JsonLdUnderMemoryShortage, EveryFailedAllocationEndsInBadAllocOrTheFullResult) {
  auto expected = read_document();
  ASSERT_TRUE(expected) << expected.error();
  const long needed = testing::allocations_made_by([] { ASSERT_TRUE(read_document()); });
  ASSERT_GT(needed, 100);

  long failures = 0;
  for (long allowed = 0; allowed < needed; ++allowed) {
    std::expected<std::vector<std::string>, std::string> read;
    if (testing::runs_out_of_memory(allowed, [&] { read = read_document(); })) {
      ++failures;
    } else {
      ASSERT_TRUE(read) << "after " << allowed << " allocations: " << read.error();
      EXPECT_EQ(*read, *expected) << "after " << allowed << " allocations";
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace rdf
