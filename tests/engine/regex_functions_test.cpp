/*
 * Checks that REGEX and REPLACE calls in a parsed query are redirected to two internal extension
 * functions, and what those functions return, refuse and report. A NativeQuery is built from query
 * text and reports uses_regex. It is prepared with Functions, a dataset and a MatchAllowance, then
 * executed, and pull_all gathers the rows or the run's error. Errors raised inside the functions
 * are parked in a FunctionErrorSlot, and the first parked one ends the run. Compiled patterns live
 * in a cache on the query, which the last tests fill past 128 entries and share across four
 * threads.
 */
#include "engine/sparql_regex/regex_functions.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/functions.hpp"
#include "engine/sparql/native_query.hpp"
#include "graph_fixtures.hpp"
#include "query/walk.hpp"
#include "query_runs.hpp"

namespace engine {
namespace {

using fixtures::parsed;
using fixtures::pull_all;

// These BIND-only queries need no data, so one empty dataset serves all of them.
const rdf::Dataset kEmpty;

// The value of one expression, as N-Triples ("" when unbound), or the run's error text.
std::string value_of(std::string_view expression) {
  MatchAllowance matching;
  // Wrapping the expression in a BIND with an empty group gives exactly one solution; the xsd
  // prefix lets cases write xsd:string and xsd:boolean.
  NativeQuery query(
      parsed("PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>\n"
             "SELECT ?v WHERE { BIND(" +
             std::string(expression) + " AS ?v) }"));
  // Every expression passed in holds REGEX or REPLACE, so the query must report it; the expression
  // is streamed so a failing case can be told apart.
  EXPECT_TRUE(query.uses_regex()) << expression;
  auto pulled = pull_all(query.prepare(Functions(), kEmpty, matching).execute());
  // The "error: " prefix is what the failure tests match with starts_with.
  if (pulled.error) return "error: " + *pulled.error;
  // An unbound ?v yields "", so "no row" keeps a missing or duplicated row apart from an unbound
  // value.
  return pulled.rows.size() == 1 ? pulled.rows[0][0] : "no row";
}

TEST(RegexFunctions, QueriesWithoutRegexGetNoInternalFunctions) {
  MatchAllowance matching;
  NativeQuery query(parsed("SELECT ?v WHERE { BIND(CONTAINS(\"abc\", \"b\") AS ?v) }"));
  // CONTAINS is not a regex call, so the query must not report one, and its prepared form gets no
  // error slot.
  EXPECT_FALSE(query.uses_regex());
  EXPECT_FALSE(query.prepare(Functions(), kEmpty, matching).has_error_slot());
  RegexFunctions regex;
  query::ExtensionFunctions functions;
  // With uses_regex left at its default, registering adds no function even when handed a slot; the
  // refusal test below sets the flag before registering.
  regex.register_functions(functions, FunctionErrorSlot::create(), matching);
  EXPECT_TRUE(functions.empty());
}

// The calls of the built-in REGEX and REPLACE, and of the internal functions, in a pattern.
struct CallCount {
  int builtin = 0;
  int internal = 0;

  // Visits the pattern's own expressions, then recurses into every child pattern, so nested groups
  // and subqueries are counted too.
  void pattern(const query::GraphPattern& p) {
    query::for_each_expression(p, [this](const query::Expression& e) { expression(e); });
    query::for_each_child_pattern(p, [this](const query::GraphPattern& c) { pattern(c); });
  }
  // Operands are visited first, and an EXISTS expression descends into its pattern, so calls
  // inside FILTER NOT EXISTS are counted. Each bool adds 1 when true.
  void expression(const query::Expression& e) {
    query::for_each_operand(e, [this](const query::Expression& o) { expression(o); });
    if (const auto* exists = std::get_if<query::Exists>(&e.value)) pattern(*exists->pattern);
    builtin += std::holds_alternative<query::Regex>(e.value) ||
               std::holds_alternative<query::Replace>(e.value);
    if (const auto* call = std::get_if<query::FunctionCall>(&e.value)) {
      internal += call->iri == kInternalRegexIri || call->iri == kInternalReplaceIri;
    }
  }
};

TEST(RegexFunctions, CallsAreRedirectedWhereverExpressionsSit) {
  // Six regex calls sit in the projection, an OPTIONAL filter, a NOT EXISTS filter, a subquery's
  // ORDER BY, HAVING and the outer ORDER BY.
  NativeQuery query(parsed(R"(
    SELECT (REGEX(?s, "x") AS ?projected) WHERE {
      OPTIONAL { ?s ?p ?o FILTER(REGEX(?o, "a")) }
      FILTER NOT EXISTS { ?s ?p ?o FILTER(REPLACE(?o, "a", "b") = "b") }
      { SELECT ?s { ?s ?p ?o } ORDER BY (REGEX(?o, "e")) }
    } GROUP BY ?s HAVING(REGEX(MIN(?o), "c")) ORDER BY (REGEX(?s, "d")))"));
  EXPECT_TRUE(query.uses_regex());
  CallCount count;
  // Only the query's pattern is walked, and all six calls must be found there as internal calls,
  // with none left as a built-in.
  count.pattern(query.query().pattern);
  EXPECT_EQ(count.builtin, 0);
  EXPECT_EQ(count.internal, 6);
}

TEST(RegexFunctions, InternalFunctionsRefuseBadCallsAndOccupiedSlots) {
  MatchAllowance matching;
  RegexFunctions regex;
  // Set by hand because no query is involved here; without it registration would add nothing.
  regex.uses_regex = true;
  query::ExtensionFunctions functions;
  auto slot = FunctionErrorSlot::create();
  regex.register_functions(functions, slot, matching);
  // at() throws if the regex function was not registered, so this line also checks registration.
  const auto& call = functions.at(std::string(kInternalRegexIri));
  const rdf::TermView text = rdf::TermView::literal("abc");
  const rdf::TermView pattern = rdf::TermView::literal("b");
  const rdf::TermView one[] = {text};
  const rdf::TermView four[] = {text, pattern, pattern, pattern};
  const rdf::TermView good[] = {text, pattern};
  // One argument and four arguments are both refused; two, a text and a pattern, are accepted.
  EXPECT_FALSE(call(one));
  EXPECT_FALSE(call(four));
  EXPECT_TRUE(call(good));
  // Once the slot holds an error, even a good call is refused, and the earlier error is left in
  // the slot unchanged.
  slot->store(Error::runtime("earlier"));
  EXPECT_FALSE(call(good));
  EXPECT_EQ(slot->take()->message(), "earlier");
  // Both good calls used the pattern "b", so they share one cache entry.
  EXPECT_EQ(regex.cache->size(), 1u);
}

TEST(RegexFunctions, Values) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  // "i" makes the match case-insensitive while "I" does not, and "s" lets the dot match a newline.
  // Language-tagged and xsd:string text are read as strings. A number as text or pattern, a number
  // as replacement, or an IRI as text leaves ?v unbound (""). REPLACE keeps the input's tag or
  // datatype, and both $1 and \g<0> name groups.
  const Case cases[] = {
      {R"(REGEX("abc", "B", "i"))", R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("abc", "B", "I"))", R"("false"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("abc", "b", false))", R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("abc", "B", "0"^^xsd:boolean))",
       R"("false"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("a\nb", "a.b", "s"))", R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("x1"@en, "(?<=x)\\d"))", R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX("abc"^^xsd:string, "^a"))",
       R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)"},
      {R"(REGEX(1, "1"))", ""},
      {R"(REGEX("1", 1))", ""},
      {R"(REPLACE("abc"@en, "b", "X"))", R"("aXc"@en)"},
      {R"(REPLACE("abc"^^xsd:string, "b", "X"))",
       R"("aXc"^^<http://www.w3.org/2001/XMLSchema#string>)"},
      {R"x(REPLACE("abcb", "(b)", "[$1]"))x", R"("a[b]c[b]")"},
      {R"(REPLACE("abc", "b", "\\g<0>\\g<0>"))", R"("abbc")"},
      {R"(REPLACE("aBcb", "b", "X", "i"))", R"("aXcX")"},
      {R"(REPLACE("abc", "b", 1))", ""},
      {R"(REPLACE(<http://x/>, "b", "X"))", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.expression), c.expected) << c.expression;
}

TEST(RegexFunctions, FailuresEndTheRunWithTheFirstParkedError) {
  struct Case {
    const char* expression;
    const char* error_start;
  };
  // COALESCE would move past an erroring argument, yet the first parked error, the REGEX pattern
  // error, still ends the run.
  const Case cases[] = {
      {R"(REGEX("abc", "("))", "error: Invalid SPARQL pattern"},
      {R"(REPLACE("abc", "b", "\\q"))",
       "error: Invalid SPARQL REPLACE replacement: unknown escape"},
      {R"(REPLACE("abc", "b", "$2"))",
       "error: Invalid SPARQL REPLACE replacement: invalid group reference"},
      {R"(COALESCE(REGEX("a", "("), REPLACE("a", "a", "\\q")))", "error: Invalid SPARQL pattern"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(value_of(c.expression).starts_with(c.error_start)) << value_of(c.expression);
  }
}

TEST(RegexFunctions, CatastrophicPatternsFailWithTheFunctionsOwnMessage) {
  // 50,000 'a's followed by 'b' make the nested quantifier in "(a+)+$" try a vast number of splits
  // before failing, and that trips the match limit.
  const std::string text = "\"" + std::string(50'000, 'a') + "b\"";
  struct Case {
    std::string call;
    const char* message;
  };
  const Case cases[] = {
      {"REGEX(" + text + ", \"(a+)+$\")", "SPARQL REGEX matching failed: match limit exceeded"},
      {"REPLACE(" + text + ", \"(a+)+$\", \"x\")",
       "SPARQL REPLACE matching failed: match limit exceeded"},
  };
  for (const Case& c : cases) {
    // Parked during execution: the error itself, with its kind.
    NativeQuery ask(parsed("ASK { FILTER(" + c.call + ") }"));
    MatchAllowance matching;
    // An ASK run hands back the parked error from execute itself, as a Runtime error with the
    // function's own text.
    auto result = ask.prepare(Functions(), kEmpty, matching).execute();
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().kind(), Error::Kind::Runtime);
    EXPECT_EQ(result.error().display(), c.message);
    // Parked while a solution is pulled: an evaluation error that displays as it.
    EXPECT_EQ(value_of(c.call), std::string("error: ") + c.message);
  }
}

// Flags are read from the text of an IRI or blank node: <urn:i> and _:si make "b" match the 'B' in
// "aBc", while <urn:x> and _:x leave it unmatched.
TEST(RegexFunctions, FlagsGivenAsAnIriOrABlankNodeAreReadFromTheirText) {
  MatchAllowance matching;
  const rdf::Dataset data = fixtures::trig(R"(
    <urn:i> ex:flags 1 .
    <urn:x> ex:flags 2 .
    _:si ex:flags 3 .
    _:x ex:flags 4 .
  )");
  NativeQuery query(parsed(R"(PREFIX ex: <http://example.org/>
    SELECT ?f ?matched ?replaced WHERE {
      ?f ex:flags ?n
      BIND(REGEX("aBc", "b", ?f) AS ?matched)
      BIND(REPLACE("aBc", "b", "X", ?f) AS ?replaced)
    })"));
  auto pulled = pull_all(query.prepare(Functions(), data, matching).execute());
  const std::string yes = R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)";
  const std::string no = R"("false"^^<http://www.w3.org/2001/XMLSchema#boolean>)";
  using Row = std::vector<std::string>;
  // Rows are compared as sets because the query fixes no order for its solutions.
  EXPECT_EQ(std::set<Row>(pulled.rows.begin(), pulled.rows.end()),
            (std::set<Row>{{"<urn:i>", yes, R"("aXc")"},
                           {"<urn:x>", no, R"("aBc")"},
                           {"_:si", yes, R"("aXc")"},
                           {"_:x", no, R"("aBc")"}}));
}

TEST(RegexFunctions, AnAskRunReturnsTheParkedErrorItself) {
  MatchAllowance matching;
  NativeQuery query(parsed(R"(ASK { FILTER(REGEX("a", "[")) })"));
  auto result = query.prepare(Functions(), kEmpty, matching).execute();
  ASSERT_FALSE(result);
  // An unparsable pattern ends the ASK run with an Invalid error, unlike the Runtime kind of a
  // match-limit failure.
  EXPECT_EQ(result.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(result.error().message().starts_with("Invalid SPARQL pattern"))
      << result.error().message();
}

// Builds a query whose VALUES lists count distinct patterns. For a count of 2 it is { "p0" "p1" },
// so each row compiles a new pattern against "x".
std::string values_of_patterns(int count) {
  std::string values;
  for (int i = 0; i < count; ++i) values += " \"p" + std::to_string(i) + "\"";
  return "SELECT ?v WHERE { VALUES ?p {" + values + " } BIND(REGEX(\"x\", ?p) AS ?v) }";
}

TEST(RegexFunctions, TheCacheStartsAgainPastItsCapacity) {
  MatchAllowance matching;
  // 128 distinct patterns fill the query's cache exactly.
  NativeQuery full(parsed(values_of_patterns(128)));
  EXPECT_EQ(pull_all(full.prepare(Functions(), kEmpty, matching).execute()).rows.size(), 128u);
  EXPECT_EQ(full.pattern_cache().size(), 128u);
  NativeQuery overflowing(parsed(values_of_patterns(129)));
  EXPECT_EQ(pull_all(overflowing.prepare(Functions(), kEmpty, matching).execute()).rows.size(),
            129u);
  // The 129th pattern does not evict a single entry; the cache starts again and holds just one.
  EXPECT_EQ(overflowing.pattern_cache().size(), 1u);
}

TEST(RegexFunctions, ThreadsShareOneQueryAndItsCache) {
  // 200 patterns are more than the 128 that filled the cache above, so concurrent runs also start
  // it again while other threads use it.
  NativeQuery query(parsed(values_of_patterns(200)));
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(4);
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // Each thread writes only its own element of counts, so no lock is needed, and every run gets
    // its own MatchAllowance.
    threads.emplace_back([&, t] {
      for (int run = 0; run < 5; ++run) {
        MatchAllowance matching;
        counts[t] += pull_all(query.prepare(Functions(), kEmpty, matching).execute()).rows.size();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Five runs of 200 rows give 1000 rows per thread.
  for (std::size_t count : counts) EXPECT_EQ(count, 1000u);
  EXPECT_LE(query.pattern_cache().size(), sparql_regex::PatternCache::kCapacity);
}

}  // namespace
}  // namespace engine
