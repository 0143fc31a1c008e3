#include "engine/graph/term_order.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rdf/ntriples_writer.hpp"
#include "rdf/term.hpp"

namespace {

// The text that the order is defined on, built: the N-Triples text, a literal typed xsd:string
// written as the simple literal.
std::string ordering_text(rdf::TermView term) {
  if (term.datatype == rdf::kXsdString) term.datatype = {};
  return rdf::to_ntriples(term);
}

// Texts built from the characters that matter to the order: the ones the writer escapes, the
// ones around the closing bytes of each kind, and plain letters.
std::string random_text(std::mt19937& random) {
  static const std::string kAlphabet =
      std::string("ab#/:.-_") + '\0' + "\x01\n\t\"\\<>{}|^`" + "\x7F" + " " + "\xC3\xA9";
  std::uniform_int_distribution<std::size_t> length(0, 6), pick(0, kAlphabet.size() - 1);
  std::string text = "ab";
  const std::size_t n = length(random);
  for (std::size_t i = 0; i < n; ++i) text += kAlphabet[pick(random)];
  return text;
}

rdf::Term random_term(std::mt19937& random) {
  std::string text = random_text(random);
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
      return rdf::Term::iri(std::move(text));
    case 1:
      return rdf::Term::blank("b" + std::to_string(random() % 50));
    case 2:
      return rdf::Term::literal(std::move(text));
    case 3:
      return rdf::Term::tagged(std::move(text), random() % 2 ? "en" : "en-gb");
    case 4:
      return rdf::Term::typed(std::move(text), std::string(rdf::kXsdString));
    default:
      return rdf::Term::typed(std::move(text), "http://e/" + random_text(random));
  }
}

TEST(TermOrder, ComparesAsTheTextsWouldWithoutBuildingThem) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const rdf::Term a = random_term(random), b = random_term(random);
    const bool expected = ordering_text(a) < ordering_text(b);
    ASSERT_EQ(engine::text_less(a, b), expected) << ordering_text(a) << " vs " << ordering_text(b);
  }
}

TEST(TermOrder, SortsLiteralsThenIrisThenBlankNodes) {
  std::vector<rdf::Term> terms{rdf::Term::blank("a"), rdf::Term::iri("http://e/a#"),
                               rdf::Term::iri("http://e/a"), rdf::Term::literal("z"),
                               rdf::Term::typed("a", std::string(rdf::kXsdString))};
  engine::sort_by_text(terms);
  EXPECT_EQ(terms, (std::vector<rdf::Term>{rdf::Term::typed("a", std::string(rdf::kXsdString)),
                                           rdf::Term::literal("z"), rdf::Term::iri("http://e/a#"),
                                           rdf::Term::iri("http://e/a"), rdf::Term::blank("a")}));
}

// Short lists sort in place and long ones through their views: both keep the order of the
// texts, and equal texts in the order they came.
TEST(TermOrder, SortsListsOfEverySizeAsTheirTexts) {
  std::mt19937 random(11);
  for (std::size_t size : {2, 3, 16, 17, 200}) {
    std::vector<rdf::Term> terms;
    for (std::size_t i = 0; i < size; ++i) terms.push_back(random_term(random));
    std::vector<std::pair<std::string, rdf::Term>> expected;
    for (const rdf::Term& term : terms) expected.emplace_back(ordering_text(term), term);
    std::ranges::stable_sort(expected, {}, &std::pair<std::string, rdf::Term>::first);
    engine::sort_by_text(terms);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(terms[i], expected[i].second) << size;
  }
}

// Long lists of IRIs only, as focus nodes are: a long shared start, then texts that differ in
// their first few bytes or only far behind them, escaped characters, and repeats.
TEST(TermOrder, SortsManyIrisAsTheirTexts) {
  std::mt19937 random(13);
  for (const std::string start : {"", "http://example.org/registry/entity/"}) {
    for (std::size_t size : {17, 300, 2000}) {
      std::vector<rdf::Term> terms;
      for (std::size_t i = 0; i < size; ++i) {
        std::string text = start + random_text(random);
        if (i % 3 == 0) text += std::string(12, 'x') + random_text(random);
        terms.push_back(rdf::Term::iri(std::move(text)));
        if (i % 7 == 0) terms.push_back(terms[random() % terms.size()]);
      }
      std::vector<std::pair<std::string, rdf::Term>> expected;
      for (const rdf::Term& term : terms) expected.emplace_back(ordering_text(term), term);
      std::ranges::stable_sort(expected, {}, &std::pair<std::string, rdf::Term>::first);
      engine::sort_by_text(terms);
      for (std::size_t i = 0; i < terms.size(); ++i) {
        ASSERT_EQ(terms[i], expected[i].second) << size << " at " << i;
      }
    }
  }
}

}  // namespace
