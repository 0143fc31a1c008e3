#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_shortage.hpp"
#include "rdf/term_dictionary.hpp"
#include "unbacked_text.hpp"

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

// Interning a batch gives every term the id that interning the terms one by one gives: terms
// repeated within the batch, terms a frozen layer holds, and literals whose datatype the batch
// itself introduces (their datatype takes its id just before them, as one by one).
TEST(TermDictionary, InterningABatchGivesTheIdsOfInterningOneByOne) {
  std::vector<rdf::Term> terms;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i % 170);
    terms.push_back(rdf::Term::iri("http://e/s" + n));
    terms.push_back(rdf::Term::typed(n, "http://e/type" + std::to_string(i % 40)));
    terms.push_back(rdf::Term::tagged("label " + n, i % 2 == 0 ? "en" : "de"));
    terms.push_back(rdf::Term::blank("b" + n));
    terms.push_back(rdf::Term::literal(n));
  }
  std::vector<rdf::TermView> views(terms.begin(), terms.end());

  rdf::TermDictionary one_by_one, batched;
  for (rdf::TermDictionary* d : {&one_by_one, &batched}) {
    d->intern(rdf::Term::iri("http://e/s3"));
    d->intern(rdf::Term::typed("7", "http://e/type7"));
    d->freeze();
  }
  std::vector<rdf::TermId> expected;
  for (const rdf::TermView& view : views) expected.push_back(one_by_one.intern(view));
  std::vector<rdf::TermId> ids(views.size());
  batched.intern_all(std::span(views).first(1000), std::span(ids).first(1000));
  batched.intern_all(std::span(views).subspan(1000), std::span(ids).subspan(1000));
  EXPECT_EQ(ids, expected);
  ASSERT_EQ(batched.size(), one_by_one.size());
  for (rdf::TermId id = 0; id < batched.size(); ++id) {
    EXPECT_EQ(rdf::Term(batched.term(id)), rdf::Term(one_by_one.term(id)));
  }
}

// A dictionary that ran out of memory while interning keeps each term under one id: interning
// the same terms again afterwards finds the ones it holds instead of giving them a second id.
TEST(TermDictionary, RunningOutOfMemoryNeverGivesATermTwoIds) {
  std::vector<rdf::Term> terms;
  for (int i = 0; i < 300; ++i) terms.push_back(rdf::Term::iri("http://e/" + std::to_string(i)));
  auto intern_each = [&](rdf::TermDictionary& d) {
    for (const rdf::Term& term : terms) d.intern(term);
  };
  const long needed = rdf::testing::allocations_made_by([&] {
    rdf::TermDictionary d;
    intern_each(d);
  });
  for (long allowed = 0; allowed <= needed; ++allowed) {
    rdf::TermDictionary d;
    if (!rdf::testing::runs_out_of_memory(allowed, [&] { intern_each(d); })) continue;
    intern_each(d);
    ASSERT_EQ(d.size(), terms.size()) << "after " << allowed << " allocations";
  }
}

// A term of 4 GiB or more (text and language tag together) is refused whichever way it comes,
// before the dictionary changes: the terms it holds keep their ids and the next gets the next.
TEST(TermDictionary, RefusesATermOf4GiBOrMoreAndStaysAsItWas) {
  const rdf::testing::UnbackedText huge(std::size_t{1} << 32);
  const std::string_view text = huge.view();
  const auto a = rdf::TermView::iri("http://e/a");
  const auto b = rdf::TermView::iri("http://e/b");

  rdf::TermDictionary dictionary;
  const rdf::TermId first = dictionary.intern(a);
  for (const rdf::TermView& term : {rdf::TermView::iri(text), rdf::TermView::typed(text, a.value),
                                    rdf::TermView::tagged(text.substr(2), "en")}) {
    EXPECT_THROW(dictionary.intern(term), rdf::TermTooLarge);
  }
  const rdf::TermView batch[] = {b, rdf::TermView::literal(text)};
  rdf::TermId ids[2];
  EXPECT_THROW(dictionary.intern_all(batch, ids), rdf::TermTooLarge);
  EXPECT_EQ(dictionary.size(), 2u);
  EXPECT_EQ(dictionary.intern(a), first);
  EXPECT_EQ(dictionary.intern(b), first + 1);
  EXPECT_EQ(dictionary.intern(rdf::TermView::iri("http://e/c")), first + 2);

  // The limit itself: one byte less than 4 GiB fits, whatever its parts.
  EXPECT_NO_THROW(rdf::check_term_size(text.substr(1), ""));
  EXPECT_NO_THROW(rdf::check_term_size(text.substr(3), "en"));
  EXPECT_THROW(rdf::check_term_size(text.substr(2), "en"), rdf::TermTooLarge);
}

}  // namespace
