/*
 * Tests SHACL SPARQL functions, from compilation to calls. Functions::compile reads each
 * sh:SPARQLFunction of a shapes graph, with its parameters and prefixes, and yields either a
 * callable table or an Invalid error. call finds a function by IRI, checks the argument count,
 * runs its query over a dataset under a MatchAllowance, and returns an optional term or an error.
 * The parameter helpers are checked on their own. The call tests share one compiled table, also
 * across threads, and check that unbounded recursion ends in an error.
 */
#include "engine/functions/functions.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/parameter_order.hpp"
#include "graph_fixtures.hpp"
#include "query_runs.hpp"
#include "small_stack.hpp"

namespace engine {
namespace {

using fixtures::iri;
using fixtures::literal;
using fixtures::parsed;
using fixtures::term;
using fixtures::trig;
using fixtures::typed;

const rdf::Dataset kEmpty;
using Namespaces = std::vector<std::pair<std::string, std::string>>;

// Returns "compiled" when compilation succeeds, so a case that should fail shows a clear mismatch.
// Otherwise it checks that the error is Invalid and returns its bare message for exact comparison.
std::string compile_error(std::string_view shapes) {
  auto functions = Functions::compile(trig(shapes), {});
  if (functions) return "compiled";
  EXPECT_EQ(functions.error().kind(), Error::Kind::Invalid);
  return functions.error().message();
}

TEST(FunctionCompilation, Errors) {
  struct Case {
    const char* shapes;
    const char* message;
  };
  const Case cases[] = {
      {R"(ex:f a sh:SPARQLFunction ; sh:select "SELECT ?x {}" ; sh:ask "ASK {}" .)",
       "Function <http://example.org/f> requires exactly one sh:select or sh:ask"},
      {R"(ex:f a sh:SPARQLFunction .)",
       "Function <http://example.org/f> requires exactly one sh:select or sh:ask"},
      {R"(ex:f a sh:SPARQLFunction ; sh:select ex:query .)",
       "Function <http://example.org/f> requires exactly one sh:select or sh:ask"},
      {R"(ex:f a sh:SPARQLFunction ; sh:select "a", "b" .)",
       "<http://example.org/f> has multiple sh:select values"},
      {R"(ex:f a sh:SPARQLFunction ; sh:select "ASK {}" .)",
       "Function <http://example.org/f> query kind does not match its SHACL declaration"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "CONSTRUCT WHERE {}" .)",
       "Function <http://example.org/f> query kind does not match its SHACL declaration"},
      {R"(ex:f a sh:SPARQLFunction ; sh:select "SELECT * {}" .)",
       "Function <http://example.org/f> must select a result variable"},
      {R"([] a sh:SPARQLFunction ; sh:ask "ASK {}" .)", "SHACL function requires an IRI"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {" .)",
       "SPARQL function parse error: Parser error at line 2 column 6: expected '}' but found the "
       "end of the query"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK { ex:a ex:b ex:c }" .)",
       "SPARQL function parse error: Parser error at line 2 column 7: undefined prefix 'ex:'"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ; sh:parameter [ sh:name "p" ] .)",
       "SHACL parameter requires sh:path"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ; sh:parameter [ sh:path "p" ] .)",
       "Parameter path requires an IRI"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ; sh:parameter [ sh:path <http://example.org/p/> ] .)",
       "The variable name is invalid"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ;
            sh:parameter [ sh:path ex:p ; sh:order ex:first ] .)",
       "Parameter order must be numeric"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ; sh:parameter ex:param .
          ex:param sh:path ex:p ; sh:optional "yes" .)",
       "sh:optional must be an xsd:boolean on <http://example.org/param>"},
      {R"(ex:f a sh:SPARQLFunction ; sh:ask "ASK {}" ; sh:prefixes ex:P .
          ex:P sh:declare [ sh:prefix "ex" ; sh:namespace "relative" ] .)",
       "No scheme found in an absolute IRI"},
  };
  for (const Case& c : cases) {
    const std::string message = compile_error(c.shapes);
    EXPECT_NE(message, "compiled") << c.shapes;
    EXPECT_EQ(message, c.message) << "\nfor " << c.shapes;
  }
}

TEST(FunctionCompilation, PrefixesOfTheDeclarationAndOfTheCallerAreInScope) {
  const rdf::Dataset graph = trig(R"(
    ex:f a sh:SPARQLFunction ; sh:prefixes ex:P ; sh:select "SELECT ?r { BIND(ex:x AS ?r) }" .
    ex:P sh:declare [ sh:prefix "ex" ; sh:namespace "http://declared.example/" ] .
    ex:g a sh:SPARQLFunction ; sh:select "SELECT ?r { BIND(c:x AS ?r) }" .
  )");
  const Namespaces namespaces{{"c", "http://caller.example/"}};
  auto functions = Functions::compile(graph, namespaces);
  ASSERT_TRUE(functions) << functions.error().display();
  MatchAllowance matching;
  EXPECT_EQ(functions->call("http://example.org/f", {}, kEmpty, matching).value(),
            rdf::Term::iri("http://declared.example/x"));
  EXPECT_EQ(functions->call("http://example.org/g", {}, kEmpty, matching).value(),
            rdf::Term::iri("http://caller.example/x"));
}

// Reads and lowers the parameters of ex:f and returns their variable names in the order lowering
// leaves them. A read failure is reported and gives an empty list; a lowering failure fails the
// EXPECT and also yields an empty list through value_or.
std::vector<std::string> call_order(std::string_view declarations) {
  const rdf::Dataset graph = trig(std::string("ex:f ") + std::string(declarations) + " .");
  auto read = functions::read_parameters(graph, term("ex:f"));
  if (!read) {
    ADD_FAILURE() << read.error().display();
    return {};
  }
  auto lowered = functions::lower_parameters(std::move(*read));
  EXPECT_TRUE(lowered) << lowered.error().display();
  std::vector<std::string> names;
  for (const auto& parameter : lowered.value_or(std::vector<functions::Parameter>{})) {
    names.push_back(parameter.variable.name);
  }
  return names;
}

TEST(FunctionParameters, CallOrder) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(call_order("sh:parameter [ sh:path ex:b ; sh:order 2 ], [ sh:path ex:a ; sh:order 1 ]"),
            (Names{"a", "b"}));
  // The parameter without sh:order still comes before b, whose order is 1.
  EXPECT_EQ(call_order("sh:parameter [ sh:path ex:b ; sh:order 1 ], [ sh:path ex:a ]"),
            (Names{"a", "b"}));
  // Neither parameter has an order, and B comes before a, matching a comparison by character code
  // that puts uppercase first.
  EXPECT_EQ(call_order("sh:parameter [ sh:path ex:a ], [ sh:path ex:B ]"), (Names{"B", "a"}));
  EXPECT_EQ(call_order(R"(sh:parameter [ sh:path <http://x#c> ; sh:order "1.5" ],
                          [ sh:path ex:d ; sh:order 2 ], [ sh:path <urn:x/e> ; sh:order -1 ])"),
            (Names{"e", "c", "d"}));
}

// read_parameters keeps the raw declaration: the order as the xsd:integer literal 3, names and
// descriptions as lists of literals, and no constraints.
TEST(FunctionParameters, ReadsEveryField) {
  const rdf::Dataset graph = trig(R"(
    ex:f sh:parameter [ sh:path ex:p ; sh:optional true ; sh:order 3 ; sh:name "n" ;
                        sh:description "d" ] .)");
  auto read = functions::read_parameters(graph, term("ex:f"));
  ASSERT_TRUE(read) << read.error().display();
  ASSERT_EQ(read->size(), 1u);
  const auto& parameter = read->front();
  EXPECT_EQ(parameter.path.str(), iri("ex:p").value());
  EXPECT_TRUE(parameter.optional);
  EXPECT_EQ(parameter.order, typed("3", "xsd:integer"));
  EXPECT_EQ(parameter.names, std::vector{literal("n")});
  EXPECT_EQ(parameter.descriptions, std::vector{literal("d")});
  EXPECT_TRUE(parameter.constraints.empty());
}

// Orders compare by numeric value, not by text. 1 equals 1.0, the sign of zero is ignored,
// exponents far past double range still order by sign and size, and 0.001 stays above 0.
// Whitespace, hex, a lone sign, a dangling exponent, or an exponent that itself overflows is
// rejected with a message quoting the input.
TEST(ParameterOrder, ComparesByNumericValue) {
  const auto order = [](std::string_view text) {
    return functions::ParameterOrder::parse(text).value();
  };
  EXPECT_EQ(order("1"), order("1.0"));
  EXPECT_EQ(order("0.0"), order("-0"));
  EXPECT_EQ(order("15e-1"), order("1.5"));
  EXPECT_EQ(order(".5"), order("5E-1"));
  EXPECT_LT(order("9"), order("1e1"));
  EXPECT_LT(order("-10"), order("-9.99"));
  EXPECT_LT(order("-1e999999999"), order("0"));
  EXPECT_LT(order("1e-999999999"), order("1e999999999"));
  EXPECT_GT(order("+0.001"), order("0"));
  for (std::string_view bad :
       {"", "-", "1.5.2", "e5", "1e", "1e+", " 1", "1 ", "0x10", "1e99999999999999999999"}) {
    auto parsed_order = functions::ParameterOrder::parse(bad);
    ASSERT_FALSE(parsed_order) << bad;
    EXPECT_EQ(parsed_order.error().message(),
              "Invalid decimal number \"" + std::string(bad) + "\"");
  }
}

// project_bindings puts ?a and ?b in scope of the pattern. The SELECT keeps its projection ?r ?b
// and gains only ?a at the end. The ASK gains both after its pattern variables ?s ?p ?o.
TEST(FunctionParameters, ProjectBindings) {
  const auto projected = [](std::string_view text) {
    query::Query query = parsed(text);
    const query::Variable variables[] = {{"a"}, {"b"}};
    functions::project_bindings(query, variables);
    return query::in_scope_variables(query.pattern);
  };
  using Variables = std::vector<query::Variable>;
  EXPECT_EQ(projected("SELECT DISTINCT ?r ?b { ?r ?p ?o } ORDER BY ?o LIMIT 1"),
            (Variables{{"r"}, {"b"}, {"a"}}));
  EXPECT_EQ(projected("ASK { ?s ?p ?o }"), (Variables{{"s"}, {"p"}, {"o"}, {"a"}, {"b"}}));
}

// ex:first returns the first ?v of ex:s, by its argument's value; ex:optional returns its
// optional argument; ex:loop calls itself without end; ex:twice calls ex:loop as an ASK.
const char* const kFunctions = R"(
  ex:first a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:key ] ;
    sh:select "SELECT ?v WHERE { VALUES (?k ?v) { (1 UNDEF) (1 \"later\") (2 \"two\") } FILTER(?k = $key) }" .
  ex:optional a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:x ; sh:optional true ] ;
    sh:select "SELECT ?r WHERE { BIND(COALESCE($x, \"unbound\") AS ?r) }" .
  ex:even a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:n ] ;
    sh:ask "ASK { FILTER($n / 2 = FLOOR($n / 2)) }" .
  ex:loop a sh:SPARQLFunction ;
    sh:ask "PREFIX ex: <http://example.org/> ASK { FILTER(ex:loop()) }" .
  ex:selectLoop a sh:SPARQLFunction ;
    sh:select "PREFIX ex: <http://example.org/> SELECT ?r { BIND(ex:selectLoop() AS ?r) }" .
  ex:count a sh:SPARQLFunction ;
    sh:select "SELECT (COUNT(*) AS ?n) { ?s ?p ?o }" .
  ex:nested a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:n ] ;
    sh:select "PREFIX ex: <http://example.org/> SELECT ?r { BIND(ex:even($n + 1) AS ?r) }" .
)";

// Compiles kFunctions once in a function-local static, whose initialisation C++ runs only once
// even across threads. A compile error throws from value() instead of leaving an empty table.
const Functions& shared_functions() {
  static const Functions functions = Functions::compile(trig(kFunctions), {}).value();
  return functions;
}

// Renders a call's outcome as text: "error: " plus the error's display, "none" when the result is
// unbound, or else the result in N-Triples. The views borrow from arguments, which outlives the
// call, and each call gets a fresh MatchAllowance.
std::string called(std::string_view function, std::vector<rdf::Term> arguments,
                   const rdf::Dataset& data = kEmpty) {
  std::vector<rdf::TermView> views(arguments.begin(), arguments.end());
  MatchAllowance matching;
  auto value = shared_functions().call(iri(function).value(), views, data, matching);
  if (!value) return "error: " + value.error().display();
  return *value ? rdf::to_ntriples(**value) : "none";
}

rdf::Term integer(int value) {
  return typed(std::to_string(value), "xsd:integer");
}

TEST(FunctionCalls, Values) {
  const std::string true_literal = R"("true"^^<http://www.w3.org/2001/XMLSchema#boolean>)";
  const std::string false_literal = R"("false"^^<http://www.w3.org/2001/XMLSchema#boolean>)";
  EXPECT_EQ(called("ex:first", {integer(2)}), "\"two\"");
  // Only the first solution counts, even when a later one binds the result.
  EXPECT_EQ(called("ex:first", {integer(1)}), "none");
  // No VALUES row has key 3, so there is no solution and the result is none.
  EXPECT_EQ(called("ex:first", {integer(3)}), "none");
  // With no argument, $x stays unbound, so COALESCE falls back to "unbound".
  EXPECT_EQ(called("ex:optional", {}), "\"unbound\"");
  EXPECT_EQ(called("ex:optional", {literal("given")}), "\"given\"");
  // An ASK function returns an xsd:boolean literal. 4 / 2 equals FLOOR(4 / 2); 3 / 2 does not.
  EXPECT_EQ(called("ex:even", {integer(4)}), true_literal);
  EXPECT_EQ(called("ex:even", {integer(3)}), false_literal);
  // ex:nested calls ex:even with 3 + 1 = 4, so the inner ASK answers true.
  EXPECT_EQ(called("ex:nested", {integer(3)}), true_literal);
  const rdf::Dataset data = trig("ex:a ex:b ex:c, ex:d . ex:g { ex:a ex:b ex:e }");
  // The data holds two triples in the default graph and one in ex:g. The count of 2 shows the
  // function's query sees only the default graph.
  EXPECT_EQ(called("ex:count", {}, data), R"("2"^^<http://www.w3.org/2001/XMLSchema#integer>)");
}

TEST(FunctionCalls, Errors) {
  MatchAllowance matching;
  // ex:optional has one parameter, so two arguments are too many. ex:even's required parameter
  // cannot be left out.
  EXPECT_EQ(called("ex:optional", {literal("a"), literal("b")}),
            "error: Wrong argument count for SHACL function <http://example.org/optional>");
  EXPECT_EQ(called("ex:even", {}),
            "error: Wrong argument count for SHACL function <http://example.org/even>");
  EXPECT_EQ(called("ex:unknown", {}), "error: Unknown SHACL function <http://example.org/unknown>");
  EXPECT_EQ(Functions().call("http://example.org/f", {}, kEmpty, matching).error().message(),
            "Unknown SHACL function <http://example.org/f>");
}

TEST(FunctionCalls, RecursionStopsAtTheDepthLimit) {
  // An ASK query hands the stored error on unchanged; each SELECT level adds a prefix.
  EXPECT_EQ(called("ex:loop", {}), "error: SHACL function recursion limit exceeded");
  // Builds one "SPARQL evaluation failed: " prefix per SELECT level, kMaxDepth of them, ahead of
  // the limit error raised by the innermost call.
  std::string expected = "error: ";
  for (std::uint32_t level = 0; level < Functions::kMaxDepth; ++level) {
    expected += "SPARQL evaluation failed: ";
  }
  EXPECT_EQ(called("ex:selectLoop", {}), expected + "SHACL function recursion limit exceeded");
}

TEST(FunctionCalls, RecursionOnASmallStackEndsInAnError) {
  // Each level is a whole query run; a small thread's stack may end the recursion before the
  // depth limit does, but always in an error.
  for (const char* function : {"ex:loop", "ex:selectLoop"}) {
    const std::string outcome = fixtures::on_small_stack([&] { return called(function, {}); });
    EXPECT_TRUE(outcome.ends_with("SHACL function recursion limit exceeded") ||
                outcome.ends_with("the query is nested too deeply for the thread's stack"))
        << function << ": " << outcome;
  }
}

// Four threads call through the shared compiled table at once. Each counts correct results only in
// its own element of correct, and all joins finish before the counts are read.
TEST(FunctionCalls, ThreadsShareTheCompiledFunctions) {
  std::vector<std::thread> threads;
  std::vector<int> correct(4);
  for (std::size_t t = 0; t < correct.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) correct[t] += called("ex:first", {integer(2)}) == "\"two\"";
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : correct) EXPECT_EQ(count, 20);
}

}  // namespace
}  // namespace engine
