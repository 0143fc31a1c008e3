/*
 * Checks is_repeatable on parsed queries. A query counts as repeatable only when none of its calls
 * can answer differently in another run. RAND, NOW, BNODE, UUID, STRUUID and a call to an IRI that
 * is not an XSD cast make it false, while STRLEN, STR, REGEX and casts keep it true.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "query/parser.hpp"
#include "query/repeatable.hpp"

namespace query {
namespace {

// BNODE counts with or without an argument. Calls through an unrecognised function IRI are treated
// like RAND, since nothing shows their answers stay the same.
TEST(Repeatable, CallsThatAnswerAnewInEachRunAreFoundAnywhereInTheQuery) {
  const struct {
    std::string_view query;
    bool repeatable;
  } cases[] = {
      {"SELECT ?s { ?s ?p ?o FILTER (STRLEN(STR(?o)) > 2) }", true},
      {"SELECT ?s { ?s ?p ?o FILTER (<http://www.w3.org/2001/XMLSchema#integer>(?o) > 2) }", true},
      {"SELECT ?s { ?s ?p ?o FILTER (REGEX(?o, 'a')) }", true},
      {"SELECT ?s { ?s ?p ?o FILTER (RAND() < 0.5) }", false},
      {"SELECT ?s ?b { ?s ?p ?o BIND (BNODE() AS ?b) }", false},
      {"SELECT ?s ?b { ?s ?p ?o BIND (BNODE('x') AS ?b) }", false},
      {"SELECT ?s { ?s ?p ?o FILTER (?o < NOW()) }", false},
      {"SELECT (UUID() AS ?u) { }", false},
      {"SELECT (STRUUID() AS ?u) { }", false},
      {"SELECT ?s { ?s ?p ?o FILTER (<http://example.org/f>(?o)) }", false},
      // Below other expressions, patterns, EXISTS, sub-queries, ORDER BY and GROUP BY.
      {"SELECT ?s { ?s ?p ?o FILTER (?o = 1 || (?o = 2 && STR(RAND()) = '')) }", false},
      {"SELECT ?s { ?s ?p ?o OPTIONAL { ?o ?q ?r FILTER (RAND() < 1) } }", false},
      {"SELECT ?s { ?s ?p ?o FILTER NOT EXISTS { ?o ?q ?r FILTER (?r = NOW()) } }", false},
      {"SELECT ?s { { SELECT ?s (UUID() AS ?u) { ?s ?p ?o } } }", false},
      {"SELECT ?s { ?s ?p ?o } ORDER BY RAND()", false},
      {"SELECT (SAMPLE(STRUUID()) AS ?u) { ?s ?p ?o } GROUP BY ?s", false},
      {"ASK { { ?s ?p ?o } UNION { ?s ?q ?o BIND (BNODE() AS ?b) } }", false},
  };
  for (const auto& test : cases) {
    // Each query must parse first, so a false result cannot come from a query that failed to
    // parse.
    const auto parsed = parse_query(test.query);
    ASSERT_TRUE(parsed) << test.query << ": " << parsed.error().message;
    EXPECT_EQ(is_repeatable(parsed->pattern), test.repeatable) << test.query;
  }
}

}  // namespace
}  // namespace query
