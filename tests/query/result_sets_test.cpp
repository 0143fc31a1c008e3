// The conformance runner's result comparison: it must refuse what differs, or the runner could
// pass by accident.

#include <gtest/gtest.h>

#include <string>

#include "query/result_sets.hpp"

namespace query::testing {
namespace {

ResultSet results(std::vector<std::string> variables,
                  std::vector<std::map<std::string, rdf::Term>> rows) {
  return ResultSet{std::move(variables), std::move(rows), std::nullopt};
}

rdf::Term n(int value) {
  return rdf::Term::typed(std::to_string(value), "http://www.w3.org/2001/XMLSchema#integer");
}

TEST(CompareResults, RefusesOtherVariablesAndOtherSolutions) {
  const ResultSet expected = results({"a", "b"}, {{{"a", n(1)}, {"b", n(2)}}, {{"a", n(3)}}});
  EXPECT_EQ(
      compare_results(expected, results({"b", "a"}, {{{"a", n(3)}}, {{"a", n(1)}, {"b", n(2)}}})),
      "");
  EXPECT_EQ(compare_results(expected, results({"a"}, {{{"a", n(1)}, {"b", n(2)}}, {{"a", n(3)}}})),
            "variables ?a instead of ?a ?b");
  EXPECT_EQ(compare_results(expected, results({"a", "b"}, {{{"a", n(1)}, {"b", n(2)}}})),
            "1 solutions instead of 2");
  EXPECT_EQ(
      compare_results(expected, results({"a", "b"}, {{{"a", n(1)}, {"b", n(2)}}, {{"b", n(3)}}})),
      "different solutions");
  // Blank nodes match up to renaming, but consistently across rows.
  const ResultSet blanks =
      results({"a"}, {{{"a", rdf::Term::blank("x")}}, {{"a", rdf::Term::blank("x")}}});
  EXPECT_EQ(compare_results(blanks, results({"a"}, {{{"a", rdf::Term::blank("y")}},
                                                    {{"a", rdf::Term::blank("y")}}})),
            "");
  EXPECT_EQ(compare_results(blanks, results({"a"}, {{{"a", rdf::Term::blank("y")}},
                                                    {{"a", rdf::Term::blank("z")}}})),
            "different solutions");
}

TEST(CompareResults, OrderedResultsKeepTheirOrderUpToTies) {
  // Sorted by ?k: the two rows with k = 1 are tied and may come either way round.
  const ResultSet expected = results(
      {"k", "v"},
      {{{"k", n(1)}, {"v", n(10)}}, {{"k", n(1)}, {"v", n(11)}}, {{"k", n(2)}, {"v", n(12)}}});
  const ResultSet tie_swapped = results(
      {"k", "v"},
      {{{"k", n(1)}, {"v", n(11)}}, {{"k", n(1)}, {"v", n(10)}}, {{"k", n(2)}, {"v", n(12)}}});
  const ResultSet reordered = results(
      {"k", "v"},
      {{{"k", n(2)}, {"v", n(12)}}, {{"k", n(1)}, {"v", n(10)}}, {{"k", n(1)}, {"v", n(11)}}});
  const OrderKeys by_k{"k"};
  EXPECT_EQ(compare_results(expected, tie_swapped, by_k), "");
  EXPECT_EQ(compare_results(expected, reordered, by_k), "the solutions in another order");
  EXPECT_EQ(compare_results(expected, reordered), "");
  // An expression key, or a key that is not projected, shows no ties: row by row.
  EXPECT_EQ(compare_results(expected, tie_swapped, OrderKeys{std::nullopt}),
            "the solutions in another order");
  EXPECT_EQ(compare_results(expected, tie_swapped, OrderKeys{"hidden"}),
            "the solutions in another order");
}

}  // namespace
}  // namespace query::testing
