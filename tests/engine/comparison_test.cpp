/*
 * Checks how constraint expressions of the form ?value op term or ?value op ?other are evaluated.
 * constraints::expression compiles the text into a ComparisonQuery, which holds a query and, for a
 * single comparison, an optional direct form. value::expression then evaluates it over an empty
 * dataset, with ?value bound and ?other bound when given. Terms that cannot be compared are
 * expected to give false, not an error. The last test checks the direct form against
 * value::expression_by_query on every pairing from a table of mixed terms.
 */
#include "engine/value/comparison.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine {
namespace {

using namespace fixtures;

// On a compile error this records a non-fatal failure and returns a query built from a default
// Query with no direct form, so the calling test keeps running and fails on its own expectations.
ComparisonQuery compile(const std::string& text) {
  auto compiled = constraints::expression(text);
  if (compiled) return std::move(*compiled);
  ADD_FAILURE() << text << ": " << compiled.error().display();
  return ComparisonQuery{query::PreparedQuery(query::Query{}), std::nullopt};
}

// The dataset is empty, so only the bound ?value and ?other can decide the answer. An evaluation
// error is reported and counted as false.
bool compare(const std::string& text, const rdf::Term& value,
             std::optional<rdf::Term> other = std::nullopt) {
  const rdf::Dataset empty;
  auto result = value::expression(compile(text), empty, value,
                                  other ? std::optional<rdf::TermView>(*other) : std::nullopt);
  EXPECT_TRUE(result.has_value()) << text;
  return result.value_or(false);
}

// The constant is written in N-Triples form, so a typed or tagged literal keeps its full datatype
// IRI or language tag in the query text.
std::string against(std::string_view op, const rdf::Term& constant) {
  return "?value " + std::string(op) + " " + rdf::to_ntriples(constant);
}

TEST(ComparisonExpressions, RangeAndPairCases) {
  const rdf::Term five = typed("5", "xsd:integer");
  // The integer 5 and the decimal 5 compare by numeric value and are equal, so >= holds and > does
  // not.
  EXPECT_TRUE(compare(against(">=", typed("5", "xsd:decimal")), five));
  EXPECT_FALSE(compare(against(">", typed("5", "xsd:decimal")), five));
  EXPECT_FALSE(compare(against(">=", five), literal("abc")));
  EXPECT_FALSE(compare(against(">=", five), iri("ex:a")));
  // The plain literal "10" is a string, so it is not compared with the integer 9 and the test is
  // false.
  EXPECT_FALSE(compare(against("<=", typed("9", "xsd:integer")), literal("10")));
  EXPECT_TRUE(
      compare(against("<", typed("2020-01-02", "xsd:date")), typed("2020-01-01", "xsd:date")));
  EXPECT_TRUE(compare(against("<", literal("abd")), literal("abc")));
  // In the pair form ?other is bound as well. Plain strings compare with each other; IRIs do not.
  EXPECT_TRUE(compare("?value < ?other", literal("abc"), literal("abd")));
  EXPECT_FALSE(compare("?value < ?other", iri("ex:a"), iri("ex:b")));
  // Leaving ?other unbound makes the comparison false.
  EXPECT_FALSE(compare("?value <= ?other", five));
  // The N-Triples form escapes quotes and backslashes, so the query still parses.
  EXPECT_TRUE(compare(against(">=", literal("a\"b\\c")), literal("a\"b\\c")));
}

TEST(ComparisonExpressions, TextThatDoesNotParseIsInvalid) {
  // The three texts are a dangling operator, an unterminated string, and text that runs on past
  // the expression into a query body.
  for (const char* text : {"?value >", "?value < \"unterminated", "?value < ?other) WHERE { ?s"}) {
    auto compiled = constraints::expression(text);
    ASSERT_FALSE(compiled.has_value()) << text;
    EXPECT_EQ(compiled.error().kind(), Error::Kind::Invalid);
    EXPECT_TRUE(compiled.error().message().starts_with("Constraint expression: "))
        << compiled.error().message();
  }
}

TEST(ComparisonExpressions, NonComparisonExpressionsRunAsQueries) {
  // A disjunction is not a single comparison, so no direct form is built and evaluation runs
  // through the query alone.
  const ComparisonQuery query = compile("?value = 5 || ?value = 6");
  EXPECT_FALSE(query.direct.has_value());
  const rdf::Dataset empty;
  EXPECT_EQ(value::expression(query, empty, typed("6", "xsd:integer")), true);
  EXPECT_EQ(value::expression(query, empty, typed("7", "xsd:integer")), false);
}

// Every pair of a table of mixed-type terms, under every operator and as a pair comparison:
// the direct comparison answers as the query does.
TEST(ComparisonExpressions, DirectComparisonAgreesWithTheQuery) {
  // The 26 terms include integers beyond 64 bits, a decimal with extra precision, NaN and INF, an
  // ill-typed and a custom literal, a language tag, time zones, an IRI and a blank node.
  const std::vector<rdf::Term> terms = {
      typed("5", "xsd:integer"),
      typed("18446744073709551617", "xsd:integer"),
      typed("-18446744073709551617", "xsd:integer"),
      typed("5", "xsd:decimal"),
      typed("5.000000000000000000001", "xsd:decimal"),
      typed("2.5", "xsd:float"),
      typed("1e1", "xsd:double"),
      typed("NaN", "xsd:double"),
      typed("INF", "xsd:double"),
      typed("5", "xsd:byte"),
      typed("abc", "xsd:integer"),
      literal("abc"),
      typed("abc", "xsd:string"),
      literal("10"),
      tagged("abc", "en"),
      typed("true", "xsd:boolean"),
      typed("0", "xsd:boolean"),
      typed("2020-01-01", "xsd:date"),
      typed("2020-01-01Z", "xsd:date"),
      typed("2020-01-02+14:00", "xsd:date"),
      typed("2020-01-01T00:00:00", "xsd:dateTime"),
      typed("2020-01-01T10:00:00Z", "xsd:dateTime"),
      typed("P1D", "xsd:dayTimeDuration"),
      typed("x", "ex:custom"),
      iri("ex:a"),
      blank("b"),
  };
  const rdf::Dataset empty;
  std::size_t checked = 0;
  // An ASSERT inside the lambda returns only from the lambda. A failed check then skips ++checked,
  // so the final count fails as well.
  const auto agree = [&](const ComparisonQuery& query, const rdf::Term& value,
                         std::optional<rdf::TermView> other, const std::string& label) {
    ASSERT_TRUE(query.direct.has_value()) << label;
    const auto direct = value::expression(query, empty, value, other);
    const auto by_query = value::expression_by_query(query, empty, value, other);
    ASSERT_TRUE(direct.has_value() && by_query.has_value()) << label;
    EXPECT_EQ(*direct, *by_query) << label << " with ?value " << rdf::to_ntriples(value);
    ++checked;
  };
  // The pair query is compiled once per operator and reused for every constant. A range query is
  // compiled for each constant.
  for (std::string_view op : {"<", "<=", ">", ">="}) {
    const ComparisonQuery pair = compile("?value " + std::string(op) + " ?other");
    for (const rdf::Term& constant : terms) {
      if (constant.is_blank()) continue;  // a blank node in a query is a variable
      const std::string text = against(op, constant);
      const ComparisonQuery range = compile(text);
      for (const rdf::Term& value : terms) {
        agree(range, value, std::nullopt, text);
        agree(pair, value, constant.view(), "pair " + std::string(op));
      }
    }
  }
  // 4 operators × 25 constants (the blank one is skipped) × 26 values, each checked as a range and
  // as a pair, gives 5200 checks.
  EXPECT_EQ(checked, 4 * 25 * 26 * 2);
}

}  // namespace
}  // namespace engine
