#include "rdf/iri_resolver.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rdf {
namespace {

// Bases of every shape the in-place rebase distinguishes: with and without an authority, an
// empty, rootless or absolute path, a path kept behind "/." and one holding dot segments.
constexpr const char* kBases[] = {
    "http://a/b/c/d;p?q#f", "http://a",    "http://a?q",         "urn:x",       "x:", "foo:a/b",
    "foo:/.//x/",           "file:///a/b", "http://h/./a/../b/", "foo:a/./b/c",
};

// Reference pieces that reach each case of RFC 3986 section 5.2.2, dot segments that climb past
// the root, and paths that leave "//" at the front.
constexpr const char* kSegments[] = {"g", "h;x", ".", "..", "", ".g", "g.."};
constexpr const char* kTails[] = {"", "", "?y", "#s", "?y#s", "?"};

// A small deterministic generator, so that a failure names a chain that can be replayed.
class References {
 public:
  explicit References(std::uint32_t seed) : state_(seed) {}

  std::string next() {
    std::string reference;
    switch (pick(12)) {
      case 0:
        reference = "//h" + std::to_string(pick(3));
        break;
      case 1:
        reference = "s:/p";
        break;
      case 2:
      case 3:
        reference = "/";
        break;
      default:
        break;
    }
    const std::size_t segments = pick(4);
    for (std::size_t i = 0; i < segments; ++i) {
      if (i > 0 || (!reference.empty() && reference.back() != '/')) reference += '/';
      reference += kSegments[pick(std::size(kSegments))];
    }
    if (pick(3) == 0 && !reference.ends_with('/')) reference += '/';
    reference += kTails[pick(std::size(kTails))];
    return reference;
  }

 private:
  std::size_t pick(std::size_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

  std::uint32_t state_;
};

// Each rebase must give what resolving the reference against the previous base gives; an
// absolute reference is taken as it is written, as readers take absolute IRIs.
TEST(IriResolverRebase, AgreesWithResolvingAgainstThePreviousBase) {
  for (const char* start : kBases) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      IriResolver resolver;
      ASSERT_TRUE(resolver.set_base(start)) << start;
      References references(seed);
      std::string expected = start;
      std::vector<std::string> chain;
      for (int step = 0; step < 60; ++step) {
        const std::string reference = references.next();
        chain.push_back(reference);
        const auto parsed = parse_iri_reference(reference);
        if (!parsed) continue;
        expected = parsed->is_absolute() ? reference : resolve_iri(expected, reference);
        ASSERT_TRUE(resolver.rebase(reference)) << reference;
        ASSERT_EQ(resolver.base(), expected)
            << "from " << start << " by " << ::testing::PrintToString(chain);
        std::string scratch;
        const auto resolved = resolver.resolve("k/../m?n", scratch);
        ASSERT_TRUE(resolved);
        ASSERT_EQ(*resolved, resolve_iri(expected, "k/../m?n")) << expected;
      }
    }
  }
}

TEST(IriResolverRebase, RefusesWhatResolvingRefuses) {
  IriResolver resolver;
  auto without_base = resolver.rebase("a/b");
  ASSERT_FALSE(without_base);
  EXPECT_EQ(without_base.error(), "No base IRI to resolve the relative IRI <a/b> against");
  ASSERT_TRUE(resolver.set_base("http://a/b/"));
  auto invalid = resolver.rebase("c d");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), "Invalid IRI character U+0020 at position 2");
  EXPECT_EQ(resolver.base(), "http://a/b/");
}

}  // namespace
}  // namespace rdf
