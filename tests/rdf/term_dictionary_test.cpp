#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rdf/term_dictionary.hpp"

namespace {

// Records of every size, small ones filling chunks that grow and large ones with a chunk of
// their own, must read back unchanged and be found again, in the dictionary and in a copy.
TEST(TermDictionary, TermsOfEverySizeSurviveChunkGrowth) {
  std::vector<rdf::Term> terms;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::string text(i % 700, static_cast<char>('a' + i % 26));
    terms.push_back(rdf::Term::literal(text + std::to_string(i)));
    terms.push_back(rdf::Term::iri("http://e/" + text + std::to_string(i)));
  }
  terms.push_back(rdf::Term::literal(std::string(600'000, 'x')));
  terms.push_back(rdf::Term::typed("1", "http://www.w3.org/2001/XMLSchema#integer"));
  terms.push_back(rdf::Term::tagged("chat", "fr"));

  rdf::TermDictionary dictionary;
  std::vector<rdf::TermId> ids;
  for (const auto& term : terms) ids.push_back(dictionary.intern(term));
  const rdf::TermDictionary copy = dictionary;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(rdf::Term(dictionary.term(ids[i])), terms[i]);
    EXPECT_EQ(dictionary.find(terms[i]), ids[i]);
    EXPECT_EQ(copy.find(terms[i]), ids[i]);
  }
  EXPECT_EQ(dictionary.intern(terms[5]), ids[5]);
}

}  // namespace
