/*
 * Checks which variables a parsed query's pattern reports as in scope. Each case pairs a query
 * with the names the scope rules leave visible, space separated in order of first appearance.
 * Variables inside MINUS, a FILTER or a sub-query's unprojected body are dropped, and a SELECT
 * list replaces the pattern's own variables.
 */
#include <gtest/gtest.h>

#include <string>

#include "query/parser.hpp"

namespace query {
namespace {

// The in-scope variables of a query's pattern, space separated.
std::string in_scope(std::string_view text) {
  const auto parsed = parse_query(text);
  // A parse failure becomes a string starting with "error: ", so the comparison in the test fails
  // and shows the parser's message.
  if (!parsed) return "error: " + parsed.error().message;
  std::string names;
  for (const auto& variable : in_scope_variables(parsed->pattern)) {
    // The space goes only between names, so an empty scope gives "", as the last case expects.
    if (!names.empty()) names += " ";
    names += variable.name;
  }
  return names;
}

TEST(InScopeVariables, FollowTheScopeRulesInOrderOfFirstAppearance) {
  const struct {
    const char* query;
    const char* variables;
  } cases[] = {
      {"ASK { ?s ?p ?o . ?o ?q ?s }", "s p o q"},
      {"ASK { ?s <http://p/>* ?o }", "s o"},
      {"ASK { ?s <http://a/>/<http://b/> ?o }", "s o"},  // not the joint of the sequence
      {"ASK { _:b ?p [ ?q ?o ] }", "p q o"},             // blank nodes are no variables
      {"ASK { ?a ?b ?c MINUS { ?a ?d ?e } }", "a b c"},
      {"ASK { ?a ?b ?c OPTIONAL { ?c ?d ?e } }", "a b c d e"},
      {"ASK { { ?a ?b ?c } UNION { ?x ?b ?y } }", "a b c x y"},
      {"ASK { ?a ?b ?c LATERAL { ?c ?d ?e } }", "a b c d e"},
      {"ASK { ?a ?b ?c FILTER(?z) }", "a b c"},
      {"ASK { GRAPH ?g { ?a ?b ?c } }", "g a b c"},
      {"ASK { SERVICE ?svc { ?a ?b ?c } }", "svc a b c"},
      {"ASK { ?a ?b ?c BIND(1 AS ?d) }", "a b c d"},
      {"ASK { VALUES (?x ?y) { (1 2) } }", "x y"},
      {"SELECT ?c ?a { ?a ?b ?c }", "c a"},
      {"SELECT * { ?a ?b ?c { SELECT ?z { ?z ?y ?x } } }", "a b c z"},
      {"SELECT (COUNT(*) AS ?n) ?k { ?a ?b ?c } GROUP BY (?a AS ?k)", "n k"},
      {"ASK { ?a ?b ?c } GROUP BY ?a (STR(?b)) HAVING (COUNT(*) > 1)", "a"},
      {"SELECT ?a { ?a ?b ?c } ORDER BY ?b LIMIT 1", "a"},
      {"SELECT * {}", ""},
  };
  // The query is streamed into the failure so a failing row can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(in_scope(c.query), c.variables) << c.query;
}

}  // namespace
}  // namespace query
