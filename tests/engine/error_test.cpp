/*
 * Tests engine::Error: the display text and debug prefix of each kind, that only Query errors
 * carry a source, and that an Error wrapped inside a query evaluation error comes back out with
 * its kind and text intact.
 */
#include "engine/error.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Error, DisplayTextsByKind) {
  struct Case {
    Error error;
    const char* display;
    const char* debug_prefix;
  };
  const Case cases[] = {
      {Error::validation_failure("m"), "SHACL validation failure: m", "ValidationFailure("},
      {Error::unsupported("named shapes graphs"), "Unsupported feature: named shapes graphs",
       "Unsupported("},
      {Error::invalid("bad input"), "bad input", "Invalid("},
      {Error::runtime("limit"), "limit", "Runtime("},
      {Error::query(query::EvaluationError::message("boom")), "SPARQL evaluation failed: boom",
       "Query("},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_TRUE(c.error.debug().starts_with(c.debug_prefix)) << c.error.debug();
    // Only the Query kind carries a non-null source in these cases.
    EXPECT_EQ(c.error.source() != nullptr, c.error.kind() == Error::Kind::Query);
  }
}

// Wrapping keeps the inner display text without a prefix, and the source casts back to Error. The
// SPARQL prefix appears only once Error::query wraps the evaluation error again.
TEST(Error, TravelsThroughAnEvaluationErrorUnchanged) {
  auto inner = std::make_shared<Error>(Error::runtime("SHACL function recursion limit exceeded"));
  auto carried = query::EvaluationError::wrap(inner);
  EXPECT_EQ(carried.display(), "SHACL function recursion limit exceeded");
  const auto* back = dynamic_cast<const Error*>(carried.source());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind(), Error::Kind::Runtime);
  EXPECT_EQ(Error::query(carried).display(),
            "SPARQL evaluation failed: SHACL function recursion limit exceeded");
}

}  // namespace
}  // namespace engine
