#include "engine/oversized_terms.hpp"

#include <cstddef>

#include <gtest/gtest.h>

#include "rdf/dataset.hpp"
#include "rdf/unbacked_text.hpp"

namespace engine {
namespace {

// A term of 4 GiB met anywhere in engine work, here a literal going into a dataset, ends the
// work in the Invalid error that names the limit; what the work returns otherwise passes as it
// is. The literal's pages are never written, so it costs no memory.
TEST(OversizedTerms, ATermOf4GiBEndsTheWorkAsInvalidInput) {
  const rdf::testing::UnbackedText huge(std::size_t{1} << 32);
  rdf::Dataset dataset;
  auto refused = refusing_oversized_terms([&]() -> Result<int> {
    dataset.insert(rdf::QuadView{rdf::TermView::iri("http://e/s"), rdf::TermView::iri("http://e/p"),
                                 rdf::TermView::literal(huge.view()), std::nullopt});
    return 1;
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), Error::Kind::Invalid);
  EXPECT_EQ(refused.error().display(), "RDF term too large: a term must be shorter than 4 GiB");

  EXPECT_EQ(refusing_oversized_terms([]() -> Result<int> { return 7; }).value(), 7);
  auto own = refusing_oversized_terms([]() -> Result<int> { return fail(Error::runtime("own")); });
  ASSERT_FALSE(own.has_value());
  EXPECT_EQ(own.error().display(), "own");
}

}  // namespace
}  // namespace engine
