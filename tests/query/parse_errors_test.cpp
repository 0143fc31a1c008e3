/*
 * Pins the parser's error messages, its two depth limits, variable name rules and the prefix and
 * base options. Most checks go through parse_error, which yields "parsed" on success and the error
 * message otherwise, so one string comparison checks both that a text fails and where and why.
 * Positions are a 1-based line and column of the offending token or character.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_helpers.hpp"

namespace query {
namespace {

using testing::parse_error;

// Columns count from 1 at the first character of the offending token: in "SELECT * { ?s ?p }" the
// '}' is the 18th character, so a triple missing its object is reported at column 18.
TEST(ParseErrors, MessagesLocateTheFault) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"SELECT * { ?s ?p }",
       "Parser error at line 1 column 18: expected a variable or an RDF term but found '}'"},
      {"ASK {}\n  }",
       "Parser error at line 2 column 3: expected the end of the query but found '}'"},
      {"SELECT * WHERE { ?s <p> ?o }",
       "Parser error at line 1 column 21: No base IRI to resolve the relative IRI <p> against"},
      {"BASE <rel/> ASK {}",
       "Parser error at line 1 column 6: No base IRI to resolve the relative IRI <rel/> against"},
      {"ASK { ?s ex:p ?o }", "Parser error at line 1 column 10: undefined prefix 'ex:'"},
      {"PREFIX ex:ex: <http://ex/> ASK {}",
       "Parser error at line 1 column 8: expected a prefix declaration like 'ex:' but found "
       "'ex:ex:'"},
      {"ASK { ?s ?p \"abc }", "Parser error at line 1 column 13: unterminated string"},
      {"ASK { ?s ?p 'a\nb' }", "Parser error at line 1 column 15: line break in a short string"},
      {"ASK { ?s ?p 'a\\qb' }",
       "Parser error at line 1 column 15: invalid escape sequence in a string"},
      {"ASK { ?s ?p ?o } LIMIT -1",
       "Parser error at line 1 column 24: expected an unsigned integer but found '-1'"},
      {"ASK { ?s ?p ?o } LIMIT 99999999999999999999999",
       "Parser error at line 1 column 24: the number is too large"},
      {"SELECT ?s {} GROUP BY",
       "Parser error at line 1 column 22: expected a grouping condition but found the end of the "
       "query"},
      {"SELECT (?x + 1) {}", "Parser error at line 1 column 15: expected 'AS' but found ')'"},
      {"SELECT COUNT(*) {}",
       "Parser error at line 1 column 8: expected a variable, '(' or '*' but found 'COUNT'"},
      {"ASK { FILTER(COUNT(*) > 1) }",
       "Parser error at line 1 column 14: aggregates are allowed only in SELECT, HAVING and ORDER "
       "BY"},
      {"SELECT (SUM(MAX(?x)) AS ?s) {}",
       "Parser error at line 1 column 13: aggregates are allowed only in SELECT, HAVING and ORDER "
       "BY"},
      {"ASK { FILTER(STRLEN(?a, ?b)) }",
       "Parser error at line 1 column 28: wrong number of arguments for STRLEN: 2, expected 1"},
      {"ASK { FILTER(REGEX(?a)) }",
       "Parser error at line 1 column 23: wrong number of arguments for REGEX: 1, expected 2 to 3"},
      {"ASK { FILTER(BOUND(1)) }", "Parser error at line 1 column 22: BOUND takes a variable"},
      {"ASK { FILTER(<http://f/>(DISTINCT ?x)) }",
       "Parser error at line 1 column 26: DISTINCT is allowed only in aggregates"},
      {"ASK { VALUES (?a ?b) { (1) } }",
       "Parser error at line 1 column 26: a VALUES row has fewer values than variables"},
      {"ASK { VALUES (?a) { (1 2) } }",
       "Parser error at line 1 column 24: a VALUES row has more values than variables"},
      {"ASK { ?s ?p ?o UNION { ?s ?p ?o } }",
       "Parser error at line 1 column 16: expected '}' but found 'UNION'"},
      {"SELECT * { {} SELECT * { ?s ?p ?o } }",
       "Parser error at line 1 column 15: expected '}' but found 'SELECT'"},
      {"ASK { _:a ?p ?o . { _:a ?q ?r } }",
       "Parser error at line 1 column 21: blank node _:a is used in two basic graph patterns"},
      {"ASK { ?s ?p \\u005cU00000031 }", "Parser error at line 1 column 13: unexpected character"},
      {"ASK { ?s ?p '\\uD800' }", "Parser error at line 1 column 14: invalid code point escape"},
      {"ASK { ?s ?p '\xC3' }", "Parser error at line 1 column 14: invalid UTF-8"},
      {"ASK { ?s :a\\:b ?o }", "Parser error at line 1 column 12: invalid escape in a local name"},
      {"ASK {} OFFSET 0 OFFSET 1",
       "Parser error at line 1 column 17: expected the end of the query but found 'OFFSET'"},
      {"ASK {} LIMIT 1 OFFSET 2 LIMIT 3",
       "Parser error at line 1 column 25: expected the end of the query but found 'LIMIT'"},
      {"ASK { ?s ?p ?o } garbage",
       "Parser error at line 1 column 18: expected the end of the query but found 'garbage'"},
      {"SELECT * { :s1 :p1 :o1 :s2 :p2 :o2 . }",
       "Parser error at line 1 column 24: expected '.' but found ':s2'"},
      {"ASK { ?s ?p ?o ; ?q ?r ?t ?u ?v }",
       "Parser error at line 1 column 24: expected '.' but found '?t'"},
      {"ASK { ?s ?p ?o, ?r [ ?q ?t ] }",
       "Parser error at line 1 column 20: expected '.' but found '['"},
      {"ASK { [ ?p ?o ] [ ?q ?r ] }",
       "Parser error at line 1 column 17: expected '.' but found '['"},
      {"ASK { OPTIONAL {} ?s ?p ?o ?a ?b ?c }",
       "Parser error at line 1 column 28: expected '.' but found '?a'"},
      {"ASK { [ ?p ?o ?q ?r ] }", "Parser error at line 1 column 15: expected ']' but found '?q'"},
      {"CONSTRUCT { ?s ?p ?o ?a ?b ?c } WHERE {}",
       "Parser error at line 1 column 22: expected '}' but found '?a'"},
      {"ASK { ?s ?p ?o . . }", "Parser error at line 1 column 18: expected '}' but found '.'"},
      {"DELETE WHERE { ?s ?p ?o }",
       "Parser error at line 1 column 1: expected SELECT, CONSTRUCT, DESCRIBE or ASK but found "
       "'DELETE'"},
  };
  // Only the empty prefix is declared, so ':s1' style names parse while 'ex:' stays undefined; no
  // base is set, which is why the relative IRI cases fail.
  ParseOptions options;
  options.prefixes.emplace_back("", "http://ex/");
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text, options), c.message) << c.text;
}

// Deeply nested input must end in an error rather than exhaust the stack through recursion.
// Brackets, braces and parentheses are capped at 256 levels of nesting, and the built algebra at
// 2048 levels of depth, which is what stops long flat chains such as 20000 additions, UNIONs or
// path steps that nest no brackets but build a deep tree.
TEST(ParseErrors, NestingIsBoundedNotAStackOverflow) {
  const auto repeat = [](std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  const std::string nests = "the query nests deeper than 256 levels";
  const std::string deep = "the query's algebra is deeper than 2048 levels";
  const struct {
    std::string text;
    // A reference to one of the two strings above; both are declared before the array, so they
    // outlive it.
    const std::string& message;
  } cases[] = {
      {"ASK { FILTER(" + repeat("(", 20000) + "1" + repeat(")", 20000) + ") }", nests},
      {"ASK " + repeat("{", 20000) + repeat("}", 20000), nests},
      {"ASK { ?s " + repeat("(", 20000) + "<http://p/>" + repeat(")", 20000) + " ?o }", nests},
      {"ASK { ?s ?p " + repeat("[ ?p ", 20000) + "1" + repeat("]", 20000) + " }", nests},
      {"ASK { ?s ?p " + repeat("(", 20000) + "1" + repeat(")", 20000) + " }", nests},
      {"ASK { FILTER(EXISTS " + repeat("{ FILTER(EXISTS ", 20000) + "{}" + repeat(") }", 20000) +
           ") }",
       nests},
      {"ASK { FILTER(1" + repeat(" + 1", 20000) + ") }", deep},
      {"ASK { FILTER(1" + repeat(" || 1", 20000) + ") }", deep},
      {"ASK { {}" + repeat(" UNION {}", 20000) + " }", deep},
      {"ASK { " + repeat("OPTIONAL {} ", 20000) + " }", deep},
      {"ASK { " + repeat("FILTER(1) ", 20000) + " }", deep},
      {"ASK { ?s <http://p/>" + repeat("/<http://p/>", 20000) + " ?o }", deep},
  };
  for (const auto& c : cases) {
    // Only a substring is checked because the full message also carries a position; the output is
    // cut to 200 characters to keep a failure short.
    const std::string message = parse_error(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << message.substr(0, 200);
  }
  // Below the limits the same shapes parse: 100 parentheses stay under 256 levels, 1000 additions
  // under 2048 algebra levels, and 500 triple and FILTER pairs also stay under the depth limit.
  EXPECT_EQ(parse_error("ASK { FILTER(" + repeat("(", 100) + "1" + repeat(")", 100) + ") }"),
            "parsed");
  EXPECT_EQ(parse_error("ASK { FILTER(1" + repeat(" + 1", 1000) + ") }"), "parsed");
  EXPECT_EQ(parse_error("ASK { " + repeat("?s ?p ?o FILTER(?o) ", 500) + "}"), "parsed");
}

// Where the grammar lets the '.' between triples be left out, and where it may be doubled.
TEST(ParseErrors, TriplesSeparatorsThatMayBeLeftOut) {
  // Each text must parse. A '.' may be left out before FILTER, OPTIONAL or BIND, after the last
  // triple, and after a blank node property list or a collection that stands alone. A ';' may be
  // repeated or end a triple. The failing cases in MessagesLocateTheFault show where leaving it
  // out is refused.
  for (std::string_view text : {
           "ASK { ?s ?p ?o }",
           "ASK { ?s ?p ?o . }",
           "ASK { ?s ?p ?o ; }",
           "ASK { ?s ?p ?o ; ; ?q ?r . ?a ?b ?c }",
           "ASK { ?s ?p ?o FILTER(1) ?a ?b ?c }",
           "ASK { ?s ?p ?o OPTIONAL { ?a ?b ?c } ?d ?e ?f }",
           "ASK { ?s ?p ?o BIND(1 AS ?x) ?a ?b ?c }",
           "ASK { ?s ?p ?o . OPTIONAL {} . ?a ?b ?c . }",
           "ASK { [ ?p ?o ] }",
           "ASK { [ ?p ?o ] . ( ?a ?b ) }",
           "ASK { ?s ?p ( ?a [ ?q ?r ] ?b ) }",
           "CONSTRUCT { ?s ?p ?o . ?a ?b ?c } WHERE {}",
       }) {
    EXPECT_EQ(parse_error(text), "parsed") << text;
  }
}

// make_variable takes a name without its '?' or '$' sign. A leading digit or underscore and
// non-ASCII letters are accepted. An empty name, a sign, '-', '.', a space or invalid UTF-8 are
// refused, all with one fixed message.
TEST(ParseErrors, VariableNames) {
  for (std::string_view valid : {"x", "this", "_a", "1a", "\xC3\xA9t\xC3\xA9",
                                 "a\xC2\xB7"
                                 "b"}) {
    const auto variable = make_variable(valid);
    ASSERT_TRUE(variable.has_value()) << valid;
    EXPECT_EQ(variable->name, valid);
  }
  for (std::string_view invalid : {"", "?x", "$x", "a-b", "a.b", "a b", "\xC3"}) {
    const auto variable = make_variable(invalid);
    ASSERT_FALSE(variable.has_value()) << invalid;
    EXPECT_EQ(variable.error().message, "The variable name is invalid");
  }
  ParseOptions options;
  // Bound variable names from the options are checked the same way, so one bad name fails the
  // parse even of a query that never mentions it.
  options.bound_variables = {"this", "not valid"};
  EXPECT_EQ(parse_error("ASK {}", options), "The variable name is invalid");
}

// A PREFIX in the query overrides an option prefix of the same name, while option prefixes that
// are not redeclared stay usable. The last check, with default options, shows the prefixes belong
// only to the parse they were passed to.
TEST(ParseOptionsTest, PrefixesAndBase) {
  ParseOptions options;
  options.prefixes = {{"ex", "http://one/"}, {"other", "http://other/"}};
  const auto parsed = parse_query("PREFIX ex: <http://two/> ASK { ex:a other:b ex:c }", options);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(to_sse(parsed->pattern), "(bgp (<http://two/a> <http://other/b> <http://two/c>))");
  EXPECT_EQ(parse_error("ASK { ex:a ex:b ex:c }"),
            "Parser error at line 1 column 7: undefined prefix 'ex:'");
}

TEST(ParseOptionsTest, RelativeIrisResolveAgainstTheBase) {
  ParseOptions options;
  options.base_iri = "http://ex/a/b";
  const auto parsed =
      parse_query("PREFIX p: <q/> ASK { <c> p:r <../d> . BASE <http://other/x/> } ", options);
  EXPECT_FALSE(parsed.has_value());  // BASE belongs to the prologue
  const auto resolved =
      parse_query("PREFIX p: <q/> ASK { <c> p:r <../d> ; <#f> <//h/i> }", options);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  EXPECT_EQ(to_sse(resolved->pattern),
            "(bgp (<http://ex/a/c> <http://ex/a/q/r> <http://ex/d>) "
            "(<http://ex/a/c> <http://ex/a/b#f> <http://h/i>))");
  // With no BASE in the query, the parsed query reports the base from the options.
  EXPECT_EQ(resolved->base_iri, "http://ex/a/b");
  const auto rebased = parse_query("BASE <../x/> ASK { <y> ?p ?o }", options);
  ASSERT_TRUE(rebased.has_value()) << rebased.error().message;
  EXPECT_EQ(to_sse(rebased->pattern), "(bgp (<http://ex/x/y> ?p ?o))");
  EXPECT_EQ(rebased->base_iri, "http://ex/x/");
  options.base_iri = "not a base";
  // A base in the options that is not a valid IRI fails even an empty ASK; only the start of the
  // message is fixed.
  EXPECT_EQ(parse_error("ASK {}", options).substr(0, 18), "Invalid base IRI: ");
}

}  // namespace
}  // namespace query
