/*
 * Checks order_compare, the three-way comparison used to sort terms. One test sorts a reversed
 * copy of a list already in the expected order. The other checks the ordering laws over every pair
 * and triple of a mixed pool.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

std::vector<rdf::Term> terms(const std::vector<std::string>& texts) {
  std::vector<rdf::Term> out;
  for (const auto& t : texts) out.push_back(term(t));
  return out;
}

TEST(FunctionsOrdering, SortsTermsInOrderByOrder) {
  // Expected order: blank nodes, IRIs, numbers by value with NaN lowest, booleans, date/times,
  // durations, simple literals by code point, tagged literals, then unknown and ill-typed
  // literals.
  const std::vector<std::string> expected = {
      "_:a",
      "_:b",
      "<http://ex/a>",
      "<http://ex/b>",
      "\"NaN\"^^xsd:double",
      "\"-INF\"^^xsd:float",
      "\"-1\"^^xsd:integer",
      "\"1.0E0\"^^xsd:double",
      "\"1.0\"^^xsd:decimal",
      "\"1\"^^xsd:integer",
      "\"1.5\"^^xsd:decimal",
      "\"10\"^^xsd:integer",
      "\"false\"^^xsd:boolean",
      "\"true\"^^xsd:boolean",
      "\"2000-01-01T00:00:00Z\"^^xsd:dateTime",
      "\"1999-12-31T23:00:00-02:00\"^^xsd:dateTime",
      "\"2000-01-01\"^^xsd:date",
      "\"PT1S\"^^xsd:dayTimeDuration",
      "\"PT1M\"^^xsd:dayTimeDuration",
      "\"\"",
      "\"B\"",
      "\"a\"",
      "\"a\"^^xsd:string",
      "\"b\"",
      "\"a\"@en",
      "\"a\"@fr",
      "\"b\"@en",
      "\"x\"^^<http://ex/t>",
      "\"ill\"^^xsd:integer",
  };
  auto sorted = terms(expected);
  // Reversal makes tied terms come out of stable_sort in reversed order. So 1.0E0, 1.0 and 1 match
  // the list only if order_compare ranks them itself.
  std::ranges::reverse(sorted);
  std::ranges::stable_sort(
      sorted, [](const auto& a, const auto& b) { return order_compare(a.view(), b.view()) < 0; });
  std::vector<std::string> actual;
  for (const auto& t : sorted) actual.push_back(notation(t));
  EXPECT_EQ(actual, expected);
}

// Sorting needs a strict weak order; a comparator that breaks it can make sorts misbehave. Every
// triple of a mixed pool is checked, including values that differ below double precision and
// date/times with and without timezones.
TEST(FunctionsOrdering, IsATotalOrderOverMixedLiterals) {
  // The pool holds values that tie, values that differ below double precision, and values with no
  // natural order (NaN, date/times without timezone, months against days). These are where a
  // value-only comparison could break transitivity.
  const auto pool = terms({
      "\"9007199254740993\"^^xsd:integer",
      "\"9007199254740992\"^^xsd:integer",
      "\"9007199254740992.5\"^^xsd:decimal",
      "\"9007199254740992\"^^xsd:double",
      "\"9007199254740993\"^^xsd:double",
      "\"0\"^^xsd:integer",
      "\"-0.0E0\"^^xsd:double",
      "\"0.0\"^^xsd:decimal",
      "\"NaN\"^^xsd:float",
      "\"NaN\"^^xsd:double",
      "\"2000-01-01T12:00:00\"^^xsd:dateTime",
      "\"2000-01-01T12:00:00Z\"^^xsd:dateTime",
      "\"2000-01-01T13:00:00+01:00\"^^xsd:dateTime",
      "\"2000-01-01T11:00:00\"^^xsd:dateTime",
      "\"P1M\"^^xsd:duration",
      "\"P30D\"^^xsd:duration",
      "\"a\"",
      "\"a\"^^xsd:string",
      "\"a\"@en",
      "\"a\"@EN",
      "\"1\"^^xsd:boolean",
      "\"true\"^^xsd:boolean",
      "<http://ex/a>",
      "_:a",
  });
  for (const auto& a : pool) {
    EXPECT_EQ(order_compare(a, a), 0) << notation(a);
    for (const auto& b : pool) {
      const int ab = order_compare(a, b);
      // The result must be the exact negation of the swapped call, not just of opposite sign.
      EXPECT_EQ(ab, -order_compare(b, a)) << notation(a) << " " << notation(b);
      for (const auto& c : pool) {
        // Transitivity of <= is checked over all 24 × 24 × 24 triples.
        if (ab <= 0 && order_compare(b, c) <= 0) {
          EXPECT_LE(order_compare(a, c), 0)
              << notation(a) << " " << notation(b) << " " << notation(c);
        }
      }
    }
  }
}

}  // namespace
}  // namespace query::testing
