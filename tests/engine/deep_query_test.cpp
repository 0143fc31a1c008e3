#include <string>

#include <gtest/gtest.h>

#include "engine/functions/evaluate_query.hpp"
#include "rdf/dataset.hpp"
#include "rdf/small_stack.hpp"

namespace engine {
namespace {

std::string repeated(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// The query function's path on a 256 KiB thread: the REGEX redirection walks the whole tree
// without recursing, and the run fails with the evaluator's error.
TEST(DeepQuery, TheQueryFunctionFailsWithTheEvaluatorsError) {
  MatchAllowance matching;
  const rdf::Dataset empty;
  const std::string texts[] = {
      "SELECT (1" + repeated(" + 1", 2040) + " AS ?sum) {}",
      "ASK { FILTER(REGEX(\"a\", \"a\")" + repeated(" && REGEX(\"a\", \"a\")", 2040) + ") }",
  };
  for (const std::string& text : texts) {
    const std::string outcome = rdf::testing::on_small_stack([&] {
      auto results = functions::evaluate_query(empty, empty, text, {}, matching);
      if (!results) {
        return std::to_string(static_cast<int>(results.error().kind())) + " " +
               results.error().display();
      }
      return std::string("<results>");
    });
    EXPECT_EQ(outcome, std::to_string(static_cast<int>(Error::Kind::Query)) +
                           " SPARQL evaluation failed: the query is nested too deeply to plan on "
                           "the thread's stack");
  }
}

}  // namespace
}  // namespace engine
