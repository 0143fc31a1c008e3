/*
 * Tests `NativeQuery`, which turns a parsed SPARQL query, together with a set of SHACL functions,
 * a dataset and a match allowance, into a `NativeBound` run. Variables can be bound on that run
 * before `execute` is called. Solutions are pulled one by one, and a function that fails part way
 * ends the sequence with one error after the rows already produced; `pull_all` collects both the
 * rows and that error. The final tests cover `functions::evaluate_query`, which reads the function
 * declarations from the data before it parses the query text.
 */
#include "engine/sparql/native_query.hpp"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/evaluate_query.hpp"
#include "engine/functions/functions.hpp"
#include "graph_fixtures.hpp"
#include "query_runs.hpp"

namespace engine {
namespace {

using fixtures::parsed;
using fixtures::pull_all;
using fixtures::trig;

// ex:check fails when its argument is the text "(", a pattern that does not compile, and is
// true otherwise; ex:unary takes exactly one argument.
const char* const kFunctions = R"(
  ex:check a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:p ] ;
    sh:select "SELECT ?r WHERE { BIND(REGEX(\"x\", $p) || true AS ?r) }" .
  ex:unary a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:p ] ;
    sh:ask "ASK {}" .
)";

// Compile failures are reported through EXPECT_TRUE, and an empty Functions object is returned so
// that the test can still run.
Functions compiled(std::string_view shapes) {
  auto functions = Functions::compile(trig(shapes), {});
  EXPECT_TRUE(functions) << functions.error().display();
  return functions ? std::move(*functions) : Functions();
}

// The queries produce their solutions with VALUES and BIND alone, so no data is needed.
const rdf::Dataset kEmpty;

// In these cases a run gets an error slot when it is prepared with compiled functions, but not
// with an empty Functions object.
TEST(NativeQuery, PlainQueriesRunWithoutAnErrorSlot) {
  MatchAllowance matching;
  NativeQuery query(parsed("SELECT ?x WHERE { VALUES ?x { 1 2 } }"));
  NativeBound run = query.prepare(Functions(), kEmpty, matching);
  EXPECT_FALSE(run.has_error_slot());
  EXPECT_EQ(pull_all(std::move(run).execute()).rows.size(), 2u);
  EXPECT_TRUE(query.prepare(compiled(kFunctions), kEmpty, matching).has_error_slot());
}

// Binding ?x twice keeps "second". BIND copies ?x into ?y, so both columns show the later binding.
TEST(NativeQuery, TheLaterBindingOfAVariableWins) {
  MatchAllowance matching;
  NativeQuery query(parsed("SELECT ?x ?y WHERE { BIND(?x AS ?y) }"));
  NativeBound run = query.prepare(Functions(), kEmpty, matching);
  run.bind({"x"}, rdf::Term::literal("first"));
  run.bind({"x"}, rdf::Term::literal("second"));
  auto pulled = pull_all(std::move(run).execute());
  EXPECT_EQ(pulled.rows, (std::vector<std::vector<std::string>>{{"\"second\"", "\"second\""}}));
}

// The solutions for "a" and "b" are produced, then ex:check fails on "(", so exactly 2 rows come
// out along with the error, and "c" is never reached.
TEST(NativeQuery, AFunctionFailingOnTheThirdSolutionEndsTheSequenceThere) {
  MatchAllowance matching;
  NativeQuery query(parsed(R"(PREFIX ex: <http://example.org/>
    SELECT ?p ?r WHERE { VALUES ?p { "a" "b" "(" "c" } BIND(ex:check(?p) AS ?r) })"));
  auto pulled = pull_all(query.prepare(compiled(kFunctions), kEmpty, matching).execute());
  ASSERT_EQ(pulled.rows.size(), 2u);
  ASSERT_TRUE(pulled.error);
  // One SELECT level inside the function adds one prefix to the pattern error.
  EXPECT_TRUE(pulled.error->starts_with("SPARQL evaluation failed: Invalid SPARQL pattern"))
      << *pulled.error;
}

// For "a" the left side of || is true, so the row is kept. For "(" it is false and ex:check fails,
// so the failure comes out as one error after the single row.
TEST(NativeQuery, AFailureWhileFindingTheEndStillComesOutAsOneItem) {
  MatchAllowance matching;
  NativeQuery query(parsed(R"(PREFIX ex: <http://example.org/>
    SELECT ?p WHERE { VALUES ?p { "a" "(" } FILTER(?p = "a" || ex:check(?p)) })"));
  auto pulled = pull_all(query.prepare(compiled(kFunctions), kEmpty, matching).execute());
  EXPECT_EQ(pulled.rows, (std::vector<std::vector<std::string>>{{"\"a\""}}));
  EXPECT_TRUE(pulled.error);
}

// An ASK result fails as a whole, and the error keeps the Invalid kind it had inside the function
// call instead of becoming a generic evaluation error.
TEST(NativeQuery, ErrorsParkedDuringExecutionKeepTheirKind) {
  MatchAllowance matching;
  NativeQuery query(parsed(R"(PREFIX ex: <http://example.org/>
    ASK { FILTER(ex:unary(1, 2)) })"));
  auto result = query.prepare(compiled(kFunctions), kEmpty, matching).execute();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), Error::Kind::Invalid);
  EXPECT_EQ(result.error().message(),
            "Wrong argument count for SHACL function <http://example.org/unary>");
}

// The triples stream yields one triple for "a", then one error item for "(", then end of stream
// (an empty optional).
TEST(NativeQuery, ConstructResultsAreCheckedToo) {
  MatchAllowance matching;
  NativeQuery query(parsed(R"(PREFIX ex: <http://example.org/>
    CONSTRUCT { ex:s ex:p ?p } WHERE { VALUES ?p { "a" "(" } FILTER(ex:check(?p)) })"));
  auto result = query.prepare(compiled(kFunctions), kEmpty, matching).execute();
  ASSERT_TRUE(result) << result.error().display();
  auto& triples = std::get<query::Triples>(*result);
  auto first = triples.next();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((**first).object.value, "a");
  auto second = triples.next();
  ASSERT_TRUE(second && !*second);
  EXPECT_FALSE(triples.next());
}

// The query text is parsed without prefix declarations, so "ex:" fails as an Invalid parse error.
// Functions declared in the data can still be called by their full IRI, as ex:unary is with its
// one argument.
TEST(EvaluateQuery, ParsesWithoutPrefixesAndReturnsEveryForm) {
  MatchAllowance matching;
  const rdf::Dataset data = trig(std::string(kFunctions) + "ex:a ex:b ex:c .");
  auto unparsable =
      functions::evaluate_query(data, data, "SELECT ?x WHERE { ex:a ?p ?x }", {}, matching);
  ASSERT_FALSE(unparsable);
  EXPECT_EQ(unparsable.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(unparsable.error().message().starts_with("SPARQL parse error: "))
      << unparsable.error().message();

  auto constructed = functions::evaluate_query(
      data, data, "CONSTRUCT { ?s ?p ?o } WHERE { ?s <http://example.org/b> ?o BIND(?s AS ?p) }",
      {}, matching);
  ASSERT_TRUE(constructed) << constructed.error().display();
  EXPECT_TRUE(std::holds_alternative<query::Triples>(*constructed));

  auto asked = functions::evaluate_query(
      data, data, "ASK { FILTER(<http://example.org/unary>(1)) }", {}, matching);
  ASSERT_TRUE(asked) << asked.error().display();
  EXPECT_EQ(std::get<bool>(*asked), true);
}

// ex:f has neither sh:select nor sh:ask, so the declaration error is reported before "not a query"
// is parsed.
TEST(EvaluateQuery, BadFunctionDeclarationsFailBeforeTheQueryIsParsed) {
  MatchAllowance matching;
  const rdf::Dataset data = trig("ex:f a sh:SPARQLFunction .");
  auto result = functions::evaluate_query(data, data, "not a query", {}, matching);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "Function <http://example.org/f> requires exactly one sh:select or sh:ask");
}

}  // namespace
}  // namespace engine
