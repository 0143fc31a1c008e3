// Compilation, validation and rule expansion with memory running out at one allocation after
// another, on small shapes and data: each run ends in std::bad_alloc or in the outcome it has
// with plenty of memory, and whatever a failure leaves behind is destroyed cleanly (the
// sanitizers watch).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/rule_expansion.hpp"
#include "engine/execute/validation_run.hpp"
#include "engine/graph/parse.hpp"
#include "rdf/allocation_shortage.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

// Core constraints, a recursive sh:node, a SPARQL-based constraint, a node expression over two
// paths and a rule.
constexpr std::string_view kShapes = R"(
ex:Person a sh:NodeShape ; sh:targetClass ex:Person ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:datatype xsd:string ; sh:pattern "^[A-Z]" ] ;
  sh:property [ sh:path ex:knows ; sh:node ex:Person ; sh:maxCount 2 ] ;
  sh:property [ sh:path ex:age ; sh:or ( [ sh:datatype xsd:integer ] [ sh:datatype xsd:decimal ] ) ;
                sh:maxInclusive 150 ] ;
  sh:sparql [ sh:select """SELECT $this ?value WHERE {
      $this <http://example.org/knows> ?value .
      FILTER NOT EXISTS { ?value <http://example.org/knows> $this } }""" ] ;
  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:knownBy ;
            sh:object [ sh:path [ sh:inversePath ex:knows ] ] ] .
ex:Reach a sh:NodeShape ; sh:targetNode ex:a ;
  sh:expression [ sh:union ( [ sh:path ex:knows ] [ sh:path ex:name ] ) ] .
)";

constexpr std::string_view kData = R"(
ex:a a ex:Person ; ex:name "Ann" ; ex:age 41 ; ex:knows ex:b , ex:c .
ex:b a ex:Person ; ex:name "bob"@en ; ex:age "old" ; ex:knows ex:a .
ex:c ex:age 151 .
)";

rdf::Dataset data() {
  auto parsed = graph::parse_dataset(fixtures::prefix_block() + std::string(kData),
                                     rdf::Syntax::TriG, std::nullopt);
  if (!parsed) return rdf::Dataset();
  return std::move(*parsed);
}

TEST(EngineUnderMemoryShortage, EveryFailedAllocationEndsInBadAllocOrTheSameOutcome) {
  const CompiledShapes shapes = fixtures::compiled_with_ex(kShapes);
  // Each returns a text that tells its outcome apart.
  const std::vector<std::pair<const char*, std::function<std::string()>>> runs = {
      {"compile",
       [] {
         auto parsed = graph::parse(fixtures::prefix_block() + std::string(kShapes),
                                    rdf::Syntax::Turtle, std::nullopt);
         if (!parsed) return parsed.error().display();
         auto compiled =
             CompiledShapes::compile_with_namespaces(std::move(*parsed), true, false, {});
         return compiled ? std::to_string(compiled->shapes().size()) : compiled.error().display();
       }},
      {"validate",
       [&] {
         rdf::Dataset checked = data();
         MatchAllowance matching;
         auto outcome = execute::validate(shapes, checked, fixtures::default_options(), matching);
         return outcome ? outcome->text : outcome.error().display();
       }},
      {"expand",
       [&] {
         rdf::Dataset expanded = data();
         MatchAllowance matching;
         auto messages =
             execute::expand_rules(shapes, expanded, fixtures::default_options(), matching);
         return messages ? fixtures::dump(expanded) : messages.error().display();
       }},
  };
  for (const auto& [name, run] : runs) {
    SCOPED_TRACE(name);
    const std::string expected = run();
    const long needed = rdf::testing::allocations_made_by([&] { run(); });
    // Every allocation of the short runs; of the validation, one in a few, in a time to match.
    const long stride = needed / 1000 + 1;
    long failures = 0;
    for (long allowed = 0; allowed <= needed; allowed += stride) {
      std::string got;
      if (rdf::testing::runs_out_of_memory(allowed, [&] { got = run(); })) {
        ++failures;
      } else {
        ASSERT_EQ(got, expected) << "after " << allowed << " allocations";
      }
    }
    EXPECT_GT(failures, needed / stride / 2);
  }
}

}  // namespace
}  // namespace engine
