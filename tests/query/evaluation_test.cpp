// Evaluation semantics over a small graph: each case is a query and its expected solutions,
// compared as multisets of N-Triples rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "query/parser.hpp"
#include "query/prepared_query.hpp"
#include "query/results_json.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/reader.hpp"

namespace query {
namespace {

constexpr std::string_view kData = R"(
@prefix : <http://ex/> .
:a :p :b . :b :p :c . :c :p :a .
:a :q "1"^^<http://www.w3.org/2001/XMLSchema#integer> .
:b :q "2"^^<http://www.w3.org/2001/XMLSchema#integer> .
:a a :C . :b a :C . :d a :C .
:g1 { :x :p :y }
)";

class Loader final : public rdf::QuadSink {
 public:
  explicit Loader(rdf::Dataset& dataset) : dataset_(dataset) {}
  void on_quad(const rdf::QuadView& quad) override { dataset_.insert(quad); }

 private:
  rdf::Dataset& dataset_;
};

rdf::Dataset fixture(std::string_view trig = kData) {
  rdf::Dataset dataset;
  Loader loader(dataset);
  EXPECT_TRUE(rdf::read_rdf(trig, rdf::Syntax::TriG, {}, loader));
  return dataset;
}

PreparedQuery prepare(std::string_view text) {
  ParseOptions options;
  options.prefixes.emplace_back("", "http://ex/");
  auto parsed = parse_query(text, options);
  if (parsed) return PreparedQuery(std::move(*parsed));
  ADD_FAILURE() << text << ": " << parsed.error().message;
  return PreparedQuery(Query{});
}

std::vector<std::string> rows(const PreparedQuery& query, const rdf::Dataset& dataset) {
  auto results = query.execute(dataset);
  if (!results || !std::holds_alternative<Solutions>(*results)) {
    ADD_FAILURE() << "no solutions";
    return {};
  }
  auto& solutions = std::get<Solutions>(*results);
  std::vector<std::string> out;
  while (auto item = solutions.next()) {
    if (!*item) {
      ADD_FAILURE() << item->error().display();
      return out;
    }
    std::string row;
    for (const auto& value : (*item)->values) {
      if (!row.empty()) row += ' ';
      if (value) {
        rdf::write_term(row, *value);
      } else {
        row += '-';
      }
    }
    out.push_back(row);
  }
  std::ranges::sort(out);
  return out;
}

struct Case {
  const char* query;
  std::vector<std::string> expected;
};

TEST(Evaluation, PatternOperators) {
  const rdf::Dataset dataset = fixture();
  const Case cases[] = {
      {"SELECT ?x ?y { ?x :p ?y . ?y :q ?n }",
       {"<http://ex/a> <http://ex/b>", "<http://ex/c> <http://ex/a>"}},
      // The optional part's filter sees the left solution; ?n stays unbound where it fails.
      {"SELECT ?x ?n { ?x a :C OPTIONAL { ?x :q ?n FILTER(?n = 2) } }",
       {"<http://ex/a> -", "<http://ex/b> \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "<http://ex/d> -"}},
      {"SELECT ?x { ?x a :C MINUS { ?x :q ?n } }", {"<http://ex/d>"}},
      {"SELECT ?x { ?x a :C FILTER NOT EXISTS { ?x :p ?y } }", {"<http://ex/d>"}},
      // MINUS without a shared variable removes nothing.
      {"SELECT ?x { ?x a :C MINUS { ?y :q ?n } }",
       {"<http://ex/a>", "<http://ex/b>", "<http://ex/d>"}},
      // A filter in a nested group does not see the outer variables.
      {"SELECT ?x { ?x a :C { FILTER(BOUND(?x)) } }", {}},
      {"SELECT ?g ?s { GRAPH ?g { ?s ?p ?o } }", {"<http://ex/g1> <http://ex/x>"}},
      {"SELECT ?x { { ?x :q ?n } UNION { ?x a :C } }",
       {"<http://ex/a>", "<http://ex/a>", "<http://ex/b>", "<http://ex/b>", "<http://ex/d>"}},
      {"SELECT ?x ?v { ?x a :C VALUES ?v { 1 } }",
       {"<http://ex/a> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "<http://ex/b> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "<http://ex/d> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT (COUNT(*) AS ?n) { ?x a :C }",
       {"\"3\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT (COUNT(*) AS ?n) { ?x a :Nothing }",
       {"\"0\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT ?x { ?x a :C } ORDER BY DESC(?x) LIMIT 1 OFFSET 1", {"<http://ex/b>"}},
      {"SELECT DISTINCT ?c { ?x a ?c }", {"<http://ex/C>"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

// An EXISTS pattern is evaluated with the tested solution substituted throughout, so a filter
// reads the outer variables however little else its group holds; a filter or assignment with
// EXISTS is therefore checked only once those variables are bound, and a group that is
// evaluated on its own never sees them.
TEST(Evaluation, ExistsReadsTheTestedSolutionInFiltersAlone) {
  const rdf::Dataset dataset = fixture("@prefix : <http://ex/> . :a :q :n1 . :b :q :n2 .");
  const std::string a = "<http://ex/a>", b = "<http://ex/b>";
  const std::string yes = "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>",
                    no = "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean>";
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { FILTER(?o = :n1) } }", {a}},
      {"SELECT ?s { ?s :q ?o FILTER NOT EXISTS { FILTER(?o = :n1) } }", {b}},
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { {} FILTER(?o = :n1) } }", {a}},
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { BIND(?o AS ?z) FILTER(?z = :n1) } }", {a}},
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { VALUES ?z { 1 } FILTER(?o = :n1) } }", {a}},
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { SELECT * { FILTER(?o = :n1) } } }", {a}},
      {"SELECT ?s { ?s :q ?o FILTER EXISTS { FILTER EXISTS { FILTER(?o = :n1) } } }", {a}},
      {"SELECT ?s { ?s :q ?o OPTIONAL { ?s :r ?w } FILTER EXISTS { FILTER(?o = :n1) } }", {a}},
      {"SELECT ?s ?e { ?s :q ?o BIND(EXISTS { FILTER(?o = :n1) } AS ?e) }",
       {a + " " + yes, b + " " + no}},
      // The inner group is evaluated on its own, where ?o is unbound.
      {"SELECT ?s ?e { ?s :q ?o { BIND(EXISTS { FILTER(?o = :n1) } AS ?e) } }",
       {a + " " + no, b + " " + no}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

// MINUS removes a left solution when some right solution binds one of its variables and agrees
// on all it shares with it; the right solutions below bind different sets of variables.
TEST(Evaluation, MinusComparesOnlyTheVariablesEachPairShares) {
  const rdf::Dataset dataset = fixture();
  constexpr const char* kOne = "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  const std::string a_one = std::string("<http://ex/a> ") + kOne;
  const Case cases[] = {
      // The right solution (:b 2) binds ?x and ?n; (:d) shares only ?x with it and differs.
      {"SELECT ?x ?n { ?x a :C OPTIONAL { ?x :q ?n } MINUS { ?x :q ?n FILTER(?n = 2) } }",
       {a_one.c_str(), "<http://ex/d> -"}},
      // A left solution with ?n unbound shares nothing with right solutions binding ?m and ?n.
      {"SELECT ?x ?n { ?x a :C OPTIONAL { ?x :q ?n } MINUS { ?m :q ?n } }", {"<http://ex/d> -"}},
      // Two groups of right solutions: one binds ?x, the other ?z and ?n.
      {"SELECT ?x ?n { ?x a :C OPTIONAL { ?x :q ?n } "
       "MINUS { { ?x :p :c } UNION { ?z :q ?n FILTER(?n = 1) } } }",
       {"<http://ex/d> -"}},
      // Agreement on one of two shared variables is not enough.
      {"SELECT ?x ?y { ?x :p ?y MINUS { VALUES (?x ?y) { (:a :c) (:b :c) (UNDEF :b) } } }",
       {"<http://ex/c> <http://ex/a>"}},
      // Variables bound outside the MINUS (here by LATERAL) are not shared variables.
      {"SELECT ?x ?y { ?x a :C LATERAL { :a :p ?y MINUS { ?x :q ?n } } }",
       {"<http://ex/a> <http://ex/b>", "<http://ex/b> <http://ex/b>",
        "<http://ex/d> <http://ex/b>"}},
      {"SELECT ?x { ?x a :C MINUS { } }", {"<http://ex/a>", "<http://ex/b>", "<http://ex/d>"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

// LATERAL substitutes its left solution into the right side wherever the right side sees the
// variable: a sub-select sees only the variables it projects and keeps the others to itself.
// EXISTS substitutes its solution into sub-selects whole.
TEST(Evaluation, LateralSubSelectsKeepTheirUnprojectedVariables) {
  const rdf::Dataset dataset = fixture("@prefix : <http://ex/> . :a :p :x . :b :p :y . :b :p :z .");
  const auto count = [](const char* subject, int n) {
    return std::string("<http://ex/") + subject + "> \"" + std::to_string(n) +
           "\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  };
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"SELECT ?s ?c { VALUES ?s { :a :b } LATERAL { SELECT (COUNT(*) AS ?c) { ?s :p ?o } } }",
       {count("a", 3), count("b", 3)}},
      {"SELECT ?s ?c { VALUES ?s { :a :b } "
       "LATERAL { SELECT ?s (COUNT(*) AS ?c) { ?s :p ?o } GROUP BY ?s } }",
       {count("a", 1), count("b", 2)}},
      {"SELECT ?s ?c { VALUES ?s { :a :b } "
       "LATERAL { SELECT ?s ?c { { SELECT (COUNT(*) AS ?c) { ?s :p ?o } } } } }",
       {count("a", 3), count("b", 3)}},
      {"SELECT ?s ?o { VALUES ?s { :b } LATERAL { SELECT ?s ?o { ?s :p ?o } ORDER BY DESC(?o) "
       "LIMIT 1 } }",
       {"<http://ex/b> <http://ex/z>"}},
      {"SELECT ?s { VALUES ?s { :a :b } "
       "FILTER EXISTS { SELECT (COUNT(*) AS ?c) { ?s :p ?o } HAVING (COUNT(*) = 2) } }",
       {"<http://ex/b>"}},
      // A solution joined with a group that holds LATERAL does not reach into it.
      {"SELECT ?s ?y { ?s :p ?o { VALUES ?y { 1 } LATERAL { FILTER(BOUND(?o)) } } }", {}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

TEST(Evaluation, PropertyPathsFollowCyclesAndZeroLengthOnce) {
  const rdf::Dataset dataset = fixture();
  const Case cases[] = {
      {"SELECT ?y { :a :p+ ?y }", {"<http://ex/a>", "<http://ex/b>", "<http://ex/c>"}},
      {"SELECT ?y { :a :p* ?y }", {"<http://ex/a>", "<http://ex/b>", "<http://ex/c>"}},
      {"SELECT ?y { :zz :p* ?y }", {"<http://ex/zz>"}},
      {"SELECT ?y { :a :p? ?y }", {"<http://ex/a>", "<http://ex/b>"}},
      {"SELECT ?x { ?x ^:p :a }", {"<http://ex/b>"}},
      {"SELECT ?y { :a (:p|:q) ?y }",
       {"\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>", "<http://ex/b>"}},
      {"SELECT ?y { :a !(:p|a) ?y }", {"\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT ?x { ?x :p/:p/:p ?x }", {"<http://ex/a>", "<http://ex/b>", "<http://ex/c>"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

// With both ends bound by the solutions that reach it, a path pattern gives each solution as
// often as the path joins the pair, whatever the order of evaluation, and tells graphs apart.
TEST(Evaluation, PathsWithBothEndsBound) {
  const rdf::Dataset dataset = fixture();
  const Case cases[] = {
      {"SELECT ?x { VALUES ?x { :a :b :c :zz } ?x (:p|:p/:p/:p) :a }",
       {"<http://ex/a>", "<http://ex/c>"}},
      {"SELECT ?x ?y { VALUES (?x ?y) { (:a :b) (:a :b) (:a :c) } ?x (:p|:p) ?y }",
       {"<http://ex/a> <http://ex/b>", "<http://ex/a> <http://ex/b>", "<http://ex/a> <http://ex/b>",
        "<http://ex/a> <http://ex/b>"}},
      // Zero length: a constant end joins itself wherever it is; two variables only a term the
      // graph holds.
      {"SELECT ?x { VALUES ?x { :zz } ?x :p* :zz }", {"<http://ex/zz>"}},
      {"SELECT ?x { VALUES ?x { :zz } :zz :p* ?x }", {"<http://ex/zz>"}},
      {"SELECT ?x { VALUES (?x ?y) { (:zz :zz) (:a :a) } ?x :p* ?y }", {"<http://ex/a>"}},
      {"SELECT ?x { VALUES ?x { :zz :a } ?x :p* ?x }", {"<http://ex/a>"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
  const rdf::Dataset graphs = fixture("@prefix : <http://ex/> . :g1 { :a :p :b } :g2 { :c :p :d }");
  EXPECT_EQ(
      rows(prepare("SELECT ?g { VALUES (?s ?o) { (:a :b) } GRAPH ?g { ?s :p+ ?o } }"), graphs),
      std::vector<std::string>{"<http://ex/g1>"});
}

// Path(x, P/Q, y) is the join of Path(x, P, ?v) with Path(?v, Q, y), whatever form the sequence
// takes (split into triples, under an inverse, inside a repetition): the joint is a variable and
// takes only terms the graph holds, unless both ends fix it. :zz is in no triple.
TEST(Evaluation, SequencesMeetATermOutsideTheGraphOnlyBetweenFixedEnds) {
  const rdf::Dataset dataset = fixture();
  const std::string zz = "<http://ex/zz>";
  const Case cases[] = {
      {"SELECT ?x { :zz :p*/:p* ?x }", {}},
      {"SELECT ?x { ?x ^(:p*/:p*) :zz }", {}},
      {"SELECT ?x { :zz ^(:p*/:p*) ?x }", {}},
      {"SELECT ?x { VALUES ?x { :zz } ?x ^(:p*/:p*) :zz }", {}},
      {"SELECT ?x { :zz (:p*/:p*)+ ?x }", {}},
      {"SELECT ?x { :zz (:p*/:p*)* ?x }", {zz}},
      {"SELECT ?x { :zz ((:p*/:p*)|:p?) ?x }", {zz}},
      {"SELECT ?x { :zz (:p*|:p?) ?x }", {zz, zz}},
      {"SELECT ?x { :zz :p*/:p* :zz BIND(:zz AS ?x) }", {zz}},
      {"SELECT ?x { :zz ^(:p*/:p*) :zz BIND(:zz AS ?x) }", {zz}},
      {"SELECT ?x { :zz ^(:p*|(:p*/:p*)) :zz BIND(:zz AS ?x) }", {zz, zz}},
      {"SELECT ?x { :a ^(:p/:p*) ?x }", {"<http://ex/a>", "<http://ex/b>", "<http://ex/c>"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(rows(prepare(test.query), dataset), test.expected) << test.query;
  }
}

TEST(Evaluation, PreparedQueryCopiesTakeTheirOwnBindings) {
  const rdf::Dataset dataset = fixture();
  const PreparedQuery prepared = prepare("SELECT ?this ?y { ?this :p ?y }");
  PreparedQuery first = prepared;
  first.bind({"this"}, rdf::Term::iri("http://ex/a"));
  first.bind({"this"}, rdf::Term::iri("http://ex/b"));  // the later binding wins
  EXPECT_EQ(rows(first, dataset), std::vector<std::string>{"<http://ex/b> <http://ex/c>"});
  EXPECT_EQ(rows(prepared, dataset).size(), 3u);  // the default graph only

  // Rebinding one of several variables replaces that binding alone, and only in its own copy.
  PreparedQuery both = prepared;
  both.bind({"y"}, rdf::Term::iri("http://ex/a"));
  both.bind({"unused"}, rdf::Term::iri("http://ex/a"));
  both.bind({"this"}, rdf::Term::iri("http://ex/b"));
  PreparedQuery changed = both;
  changed.bind({"y"}, rdf::Term::iri("http://ex/c"));
  EXPECT_EQ(rows(both, dataset), std::vector<std::string>{});
  EXPECT_EQ(rows(changed, dataset), std::vector<std::string>{"<http://ex/b> <http://ex/c>"});

  // Past sixteen slots and bindings, variables and bindings are found through indexes.
  std::string variables, undefs;
  for (int i = 0; i < 20; ++i) {
    variables += " ?v" + std::to_string(i);
    undefs += " UNDEF";
  }
  PreparedQuery many =
      prepare("SELECT ?v3 ?v19 { VALUES (" + variables + ") { (" + undefs + ") } }");
  for (int i = 0; i < 20; ++i) many.bind({"v" + std::to_string(i)}, rdf::Term::iri("http://ex/a"));
  many.bind({"v3"}, rdf::Term::iri("http://ex/b"));
  EXPECT_EQ(rows(many, dataset), std::vector<std::string>{"<http://ex/b> <http://ex/a>"});
}

// A substituted variable stands for its term as if the query named it: a zero-length path
// reaches the term itself though no triple of the graph holds it, while a term bound by the
// pattern itself starts a path only from the graph.
TEST(Evaluation, SubstitutedVariablesAreZeroLengthPathsToThemselves) {
  const rdf::Dataset dataset = fixture();
  const struct {
    std::string_view query;
    std::vector<std::string> expected;
  } cases[] = {
      {"SELECT ?this ?v { ?this :p* ?v }", {"<http://ex/zz> <http://ex/zz>"}},
      {"SELECT ?this ?v { ?v ^:p* ?this }", {"<http://ex/zz> <http://ex/zz>"}},
      {"SELECT ?this ?v { ?this :p? ?v FILTER (?v = ?this) }", {"<http://ex/zz> <http://ex/zz>"}},
      {"SELECT ?this ?v { FILTER EXISTS { ?this :p* ?this } BIND (?this AS ?v) }",
       {"<http://ex/zz> <http://ex/zz>"}},
      {"SELECT ?this { ?this :p* ?this }", {"<http://ex/zz>"}},
      {"SELECT ?this ?v { BIND (:yy AS ?v) ?v :p* ?this }", {}},
      {"SELECT ?this ?v { BIND (:zz AS ?v) ?v :p* ?v }", {}},
      {"SELECT ?this ?v { ?v ^(:p*/:p*) ?this }", {}},
      {"SELECT ?this { ?this ^(:p*/:p*) ?this }", {"<http://ex/zz>"}},
  };
  for (const auto& test : cases) {
    PreparedQuery query = prepare(test.query);
    query.bind({"this"}, rdf::Term::iri("http://ex/zz"));
    EXPECT_EQ(rows(query, dataset), test.expected) << test.query;
  }
}

TEST(Evaluation, ExtensionFunctionsAndServiceErrors) {
  const rdf::Dataset dataset = fixture();
  auto functions = std::make_shared<ExtensionFunctions>();
  (*functions)["http://ex/twice"] = [](std::span<const rdf::TermView> args) {
    if (args.size() != 1 || !args[0].is_iri()) return std::optional<rdf::Term>();
    return std::optional(rdf::Term::literal(std::string(args[0].value) + "!"));
  };
  auto results = prepare("SELECT ?v { :a :p ?x BIND(<http://ex/twice>(?x) AS ?v) }")
                     .execute(dataset, functions);
  ASSERT_TRUE(results);
  auto item = std::get<Solutions>(*results).next();
  ASSERT_TRUE(item && *item);
  EXPECT_EQ(*(*item)->values[0], rdf::TermView::literal("http://ex/b!"));

  auto service = prepare("SELECT * { SERVICE <http://ex/s> { ?s ?p ?o } }").execute(dataset);
  ASSERT_TRUE(service);
  auto failed = std::get<Solutions>(*service).next();
  ASSERT_TRUE(failed && !*failed);
  EXPECT_EQ(failed->error().display(), "SERVICE is not supported");
}

TEST(Evaluation, ConstructDropsInstancesThatAreNoTriples) {
  const rdf::Dataset dataset = fixture();
  auto results = prepare("CONSTRUCT { ?n :of ?x . ?x :r _:b } WHERE { ?x :q ?n }").execute(dataset);
  ASSERT_TRUE(results);
  auto& triples = std::get<Triples>(*results);
  std::size_t count = 0;
  while (auto item = triples.next()) {
    ASSERT_TRUE(*item);
    EXPECT_FALSE((*item)->subject.is_literal());
    ++count;
  }
  EXPECT_EQ(count, 2u);  // only the (?x :r _:b) instances
}

TEST(Evaluation, ResultsJsonIsCompactWithKeysInByteOrder) {
  const rdf::Dataset dataset = fixture();
  auto results =
      prepare("SELECT ?x ?n { :a ?p ?x OPTIONAL { ?x :q ?n } } ORDER BY ?x").execute(dataset);
  ASSERT_TRUE(results);
  EXPECT_EQ(
      write_results_json(std::get<Solutions>(*results)).value(),
      R"({"head":{"vars":["x","n"]},"results":{"bindings":[)"
      R"({"x":{"type":"uri","value":"http://ex/C"}},)"
      R"({"n":{"datatype":"http://www.w3.org/2001/XMLSchema#integer","type":"literal","value":"2"},"x":{"type":"uri","value":"http://ex/b"}},)"
      R"({"x":{"datatype":"http://www.w3.org/2001/XMLSchema#integer","type":"literal","value":"1"}}]}})");
  EXPECT_EQ(write_results_json(true), R"({"boolean":true,"head":{}})");
}

TEST(Evaluation, AVariableProjectedTwiceIsOneColumn) {
  const rdf::Dataset dataset = fixture();
  const std::string one_row =
      R"({"head":{"vars":["x","y"]},"results":{"bindings":[)"
      R"({"x":{"type":"uri","value":"http://ex/b"},"y":{"type":"uri","value":"http://ex/c"}}]}})";
  for (const char* text :
       {"SELECT ?x ?y ?x ?y { :a :p ?x . ?x :p ?y }",
        "SELECT DISTINCT ?x ?x ?y { { SELECT ?y ?x ?y { :a :p ?x . ?x :p ?y } } }",
        "SELECT (?b AS ?x) ?x ?y { :a :p ?b . ?b :p ?y }"}) {
    auto results = prepare(text).execute(dataset);
    ASSERT_TRUE(results) << text;
    EXPECT_EQ(write_results_json(std::get<Solutions>(*results)).value(), one_row) << text;
  }
}

}  // namespace
}  // namespace query

namespace query {
namespace {

// Nesting as deep as the parser allows, and long chains of joined groups, evaluate without
// exhausting the stack.
TEST(Evaluation, DeepAndLongPatternsEvaluate) {
  const rdf::Dataset dataset = fixture();
  std::string nested = "SELECT * {";
  for (int i = 0; i < 120; ++i) nested += " { ?s" + std::to_string(i) + " :p ?o OPTIONAL {";
  for (int i = 0; i < 120; ++i) nested += " } }";
  nested += " }";
  std::string chain = "SELECT ?a {";
  for (int i = 0; i < 1500; ++i) chain += " { ?a :p ?b" + std::to_string(i) + " }";
  chain += " }";
  for (const std::string& text : {nested, chain}) {
    auto results = prepare(text).execute(dataset);
    ASSERT_TRUE(results);
    auto item = std::get<Solutions>(*results).next();
    ASSERT_TRUE(item && *item);
  }
}

}  // namespace
}  // namespace query

namespace query {
namespace {

TEST(Evaluation, OnePreparedQueryRunsOnSeveralThreadsAtOnce) {
  const rdf::Dataset dataset = fixture();
  const PreparedQuery prepared = prepare("SELECT ?x (COUNT(?y) AS ?n) { ?x :p+ ?y } GROUP BY ?x");
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int run = 0; run < 50; ++run) counts[t] += rows(prepared, dataset).size();
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t count : counts) EXPECT_EQ(count, 50u * 3);
}

}  // namespace
}  // namespace query

namespace query {
namespace {

// Filters decide comparisons, term tests and IN on the terms they read, and on the parts of
// them that STR, LANG and DATATYPE give; an error anywhere in a condition rejects the solution
// unless a connective decides without it.
TEST(Evaluation, FiltersOverLiteralsFollowErrorsAndConnectives) {
  const rdf::Dataset dataset;
  const std::string xsd = "^^<http://www.w3.org/2001/XMLSchema#";
  const std::string iri = "<http://ex/a>", seven = "\"7\"" + xsd + "integer>",
                    decimal = "\"7.50\"" + xsd + "decimal>", tagged = "\"x\"@en", simple = "\"x\"",
                    string = "\"x\"" + xsd + "string>", empty = "\"\"",
                    byte = "\"7\"" + xsd + "byte>", ill = "\"ill\"" + xsd + "integer>";
  const std::string values = "VALUES ?x { " + iri + " " + seven + " " + decimal + " " + tagged +
                             " " + simple + " " + string + " " + empty + " " + byte + " " + ill +
                             " }";
  const struct {
    const char* filter;
    std::vector<std::string> kept;
  } cases[] = {
      {"isLiteral(?x) && datatype(?x) = xsd:integer && ?x >= 0 && ?x <= 10", {seven}},
      {"!(isLiteral(?x) && datatype(?x) = xsd:integer && ?x >= 0)",
       {iri, decimal, tagged, simple, string, empty, byte}},
      {"datatype(?x) != xsd:decimal || ?x < 0 || ?x > 8",
       {seven, tagged, simple, string, empty, byte, ill}},
      {"lang(?x) = \"en\"", {tagged}},
      {"lang(?x) = \"\"", {seven, decimal, simple, string, empty, byte, ill}},
      {"langMatches(lang(?x), \"EN\")", {tagged}},
      {"sameTerm(?x, \"x\")", {simple, string}},
      {"?x IN (\"x\", 7.5)", {decimal, simple, string}},
      {"?x NOT IN (\"x\", 7.5)", {iri, seven, tagged, empty, byte}},
      {"STR(?x)", {iri, seven, decimal, tagged, simple, string, byte, ill}},
      {"STRLEN(STR(?x)) > 3", {iri, decimal}},
      {"isNumeric(?x)", {seven, decimal, byte}},
      {"!BOUND(?y) && ?x = 7", {seven, byte}},
  };
  for (const auto& test : cases) {
    const std::string text = std::string("PREFIX xsd: <http://www.w3.org/2001/XMLSchema#> ") +
                             "SELECT ?x { " + values + " FILTER(" + test.filter + ") }";
    std::vector<std::string> expected = test.kept;
    std::ranges::sort(expected);
    EXPECT_EQ(rows(prepare(text), dataset), expected) << test.filter;
  }
}

// Literals whose values the operators do not compare are equal exactly when they are the same
// term, and every operator that compares terms agrees.
TEST(Evaluation, UncomparedLiteralsAreEqualAsTheSameTerm) {
  const rdf::Dataset dataset;
  const std::string hex = "^^<http://www.w3.org/2001/XMLSchema#hexBinary>";
  const std::string upper = "\"0FA1\"" + hex, lower = "\"0fa1\"" + hex;
  const std::string values = "VALUES ?x { " + upper + " " + lower + " " + upper + " }";
  const auto integer = [](int n) {
    return " \"" + std::to_string(n) + "\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  };
  const struct {
    std::string query;
    std::vector<std::string> expected;
  } cases[] = {
      {"SELECT ?x { " + values + " FILTER(?x = " + upper + ") }", {upper, upper}},
      {"SELECT ?x { " + values + " FILTER(?x != " + upper + ") }", {}},
      {"SELECT ?x { " + values + " FILTER(?x IN (" + upper + ")) }", {upper, upper}},
      {"SELECT ?x { " + values + " FILTER(?x NOT IN (" + upper + ")) }", {}},
      {"SELECT ?x { " + values + " FILTER(sameTerm(?x, " + upper + ")) }", {upper, upper}},
      {"SELECT DISTINCT ?x { " + values + " }", {upper, lower}},
      {"SELECT ?x (COUNT(*) AS ?n) { " + values + " } GROUP BY ?x",
       {upper + integer(2), lower + integer(1)}},
  };
  for (const auto& test : cases) {
    std::vector<std::string> expected = test.expected;
    std::ranges::sort(expected);
    EXPECT_EQ(rows(prepare(test.query), dataset), expected) << test.query;
  }
}

// The one-line comparison queries of range constraints: substituted variables show in the
// projection, and a comparison that fails leaves the result unbound.
TEST(Evaluation, SubstitutedVariablesReachTheProjection) {
  const rdf::Dataset dataset;
  const PreparedQuery prepared = prepare(
      "SELECT ?value ?other (?value >= \"5\"^^<http://www.w3.org/2001/XMLSchema#decimal> AS ?ok) "
      "WHERE {}");
  const std::string integer = "http://www.w3.org/2001/XMLSchema#integer";
  const struct {
    rdf::Term value;
    std::string expected;
  } cases[] = {
      {rdf::Term::typed("5", integer),
       "\"5\"^^<http://www.w3.org/2001/XMLSchema#integer> - "
       "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>"},
      {rdf::Term::typed("4", integer),
       "\"4\"^^<http://www.w3.org/2001/XMLSchema#integer> - "
       "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean>"},
      {rdf::Term::literal("abc"), "\"abc\" - -"},
      {rdf::Term::iri("http://ex/a"), "<http://ex/a> - -"},
  };
  for (const auto& test : cases) {
    PreparedQuery copy = prepared;
    copy.bind({"value"}, test.value);
    EXPECT_EQ(rows(copy, dataset), std::vector<std::string>{test.expected});
  }
}

}  // namespace
}  // namespace query
