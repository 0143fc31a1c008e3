/*
 * Tests query(), which lowers SHACL SPARQL text into a NativeQuery. It takes the shapes graph, a
 * SparqlQuery (a text term plus prefix declaration nodes), the expected QueryKind and caller
 * namespace pairs. Refusals and parse errors come back as Invalid errors. Successful results run
 * over a small dataset through prepare(...).execute(), either reading the ?this column of a SELECT
 * or binding ?this before a CONSTRUCT. The last test keeps SERVICE, FROM and FROM NAMED within the
 * given dataset.
 */
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compile/target.hpp"
#include "engine/functions/functions.hpp"
#include "graph_fixtures.hpp"
#include "query/parser.hpp"
#include "query_runs.hpp"

namespace engine::compile {
namespace {

namespace model = shacl_structural_model;
using fixtures::term;
using fixtures::trig;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// ex:Decl declares ex:; ex:Clash binds ex: elsewhere.
const rdf::Dataset& shapes() {
  // This function-local static is built once and shared by every test. It binds ex to two
  // different namespaces, so naming both declaration nodes in one query triggers the conflict
  // refusal.
  static const rdf::Dataset graph = trig(R"(
    ex:Decl sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/" ] .
    ex:Clash sh:declare [ sh:prefix "ex" ; sh:namespace "http://clash.example/" ] .
  )");
  return graph;
}

// Each prefix string becomes a term naming a declaration node in shapes().
model::SparqlQuery text_of(rdf::Term text, std::vector<const char*> prefixes = {}) {
  model::SparqlQuery query{std::move(text), {}};
  for (const char* prefix : prefixes) query.prefixes.push_back(term(prefix));
  return query;
}

Result<NativeQuery> lowered(const std::string& text, QueryKind kind,
                            std::vector<const char*> prefixes = {}, const Pairs& pairs = {}) {
  // The text is wrapped as a plain string literal, which passes the literal and datatype checks,
  // so these calls reach the later steps.
  return query(shapes(), text_of(fixtures::literal(text), std::move(prefixes)), kind, pairs);
}

TEST(CompileQuery, Refusals) {
  struct Case {
    model::SparqlQuery text;
    QueryKind kind;
    const char* message;
  };
  const std::string construct = "CONSTRUCT { ?this ?p ?o } WHERE { ?this ?p ?o }";
  const std::string select = "SELECT ?this WHERE { ?this ?p ?o }";
  // The cases follow the order of the checks: the term must be a literal, then an xsd:string, then
  // the prefixes must not conflict, then the query form must match, then ?this must be projected.
  const Case cases[] = {
      {text_of(term("ex:query")), QueryKind::Select, "SPARQL query must be a string literal"},
      // The text is checked before its prefixes are.
      {text_of(term("ex:query"), {"ex:Decl", "ex:Clash"}), QueryKind::Select,
       "SPARQL query must be a string literal"},
      {text_of(fixtures::tagged(select, "en")), QueryKind::Select,
       "SPARQL query must be an xsd:string"},
      {text_of(fixtures::typed(select, "xsd:anyURI")), QueryKind::Construct,
       "SPARQL query must be an xsd:string"},
      {text_of(fixtures::literal(select), {"ex:Decl", "ex:Clash"}), QueryKind::Select,
       "Conflicting SPARQL prefix ex"},
      {text_of(fixtures::literal("ASK { ?this ?p ?o }")), QueryKind::Select,
       "SPARQL query must be SELECT"},
      {text_of(fixtures::literal(construct)), QueryKind::Select, "SPARQL query must be SELECT"},
      {text_of(fixtures::literal(select)), QueryKind::Construct, "SPARQL query must be CONSTRUCT"},
      {text_of(fixtures::literal("SELECT ?x WHERE { ?this ?p ?x }")), QueryKind::Select,
       "SPARQL target must project ?this"},
      {text_of(fixtures::literal("SELECT * WHERE { ?s ?p ?o }")), QueryKind::Select,
       "SPARQL target must project ?this"},
      // ?this inside a subquery that does not project it is out of scope.
      {text_of(fixtures::literal("SELECT * WHERE { { SELECT ?o WHERE { ?this ?p ?o } } }")),
       QueryKind::Select, "SPARQL target must project ?this"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rdf::to_ntriples(c.text.text));
    // The caller pairs are empty, so only the declaration nodes named in a case can supply
    // prefixes.
    const auto prepared = query(shapes(), c.text, c.kind, {});
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(prepared.error().message(), c.message);
  }
}

// The parser's own message is carried, and the text it saw is the prefix block, a line feed and
// the query, with no base IRI.
TEST(CompileQuery, ParseErrorsCarryTheParserMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT ?this WHERE { ?this ?p <relative> }", ""},
      {"SELECT ?this WHERE { ?this a ex:C }", ""},
      {"SELECT ?this WHERE { ?this a ex:C", "PREFIX ex: <http://example.org/>\n"},
  };
  for (const auto& [text, block] : cases) {
    SCOPED_TRACE(text);
    // The expected message comes from parsing the same prefix block, a line feed and the query
    // directly. With an empty block, the first two cases fail on a relative IRI with no base and
    // on the undeclared ex: prefix.
    const auto expected = query::parse_query(std::string(block) + "\n" + text);
    ASSERT_FALSE(expected);
    const auto prepared =
        *block ? lowered(text, QueryKind::Select, {"ex:Decl"}) : lowered(text, QueryKind::Select);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(prepared.error().message(), "SPARQL parse error: " + expected.error().message);
  }
}

const rdf::Dataset& data() {
  // In the default graph only ex:a and ex:b are members of ex:C. Each named graph holds one
  // triple, for the FROM tests.
  static const rdf::Dataset graph = trig(R"(
    ex:a a ex:C ; ex:p 1 .
    ex:b a ex:C ; ex:p 2 .
    ex:c a ex:D .
    ex:g1 { ex:x ex:in ex:g1 . }
    ex:g2 { ex:y ex:in ex:g2 . }
  )");
  return graph;
}

std::set<std::string> this_column(const NativeQuery& prepared, const rdf::Dataset& dataset) {
  // A fresh allowance is made for each run and passed by reference to prepare.
  MatchAllowance matching;
  auto results = prepared.prepare(Functions(), dataset, matching).execute();
  if (!results) {
    ADD_FAILURE() << results.error().display();
    return {};
  }
  auto* solutions = std::get_if<query::Solutions>(&*results);
  if (!solutions) {
    ADD_FAILURE() << "not a solution sequence";
    return {};
  }
  const auto& variables = solutions->variables();
  // This is the index of ?this among the projected variables. Lowering refuses queries that do not
  // project ?this, so row.at gets a valid column.
  const auto column = std::ranges::find(variables, query::Variable{"this"}) - variables.begin();
  std::set<std::string> out;
  // Rows are pulled to the end and folded into a set, so duplicates and row order do not count.
  // With DISTINCT ?this ?p below, ex:a appears in two rows (rdf:type and ex:p) but gives one
  // entry.
  for (const auto& row : fixtures::pull_all(*solutions).rows) out.insert(row.at(column));
  return out;
}

TEST(CompileQuery, SelectTargetsFindTheirFocusNodes) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"SELECT ?this WHERE { ?this a ex:C }", {"ex:Decl"}},
      {"SELECT * WHERE { ?this a ex:C }", {"ex:Decl"}},
      {"SELECT DISTINCT ?this ?p WHERE { ?this a ex:C ; ?p ?o } ORDER BY ?this", {"ex:Decl"}},
      {"SELECT ?this WHERE { ?this a <http://example.org/C> }", {}},
  };
  for (const auto& [text, prefixes] : cases) {
    SCOPED_TRACE(text);
    const auto prepared = lowered(text, QueryKind::Select, prefixes);
    ASSERT_TRUE(prepared) << prepared.error().display();
    EXPECT_EQ(this_column(*prepared, data()),
              (std::set<std::string>{"<http://example.org/a>", "<http://example.org/b>"}));
  }
}

TEST(CompileQuery, CallerNamespacesServeWhereTheGraphDeclaresNothing) {
  // No declaration node is named, so ex can come only from the caller pair.
  const Pairs pairs{{"ex", "http://example.org/"}};
  const auto prepared =
      lowered("SELECT ?this WHERE { ?this a ex:D }", QueryKind::Select, {}, pairs);
  ASSERT_TRUE(prepared) << prepared.error().display();
  EXPECT_EQ(this_column(*prepared, data()), (std::set<std::string>{"<http://example.org/c>"}));
}

std::set<std::string> constructed(const NativeQuery& prepared, std::optional<rdf::Term> focus) {
  MatchAllowance matching;
  NativeBound run = prepared.prepare(Functions(), data(), matching);
  // Without a focus, ?this stays unbound. The binding must come before execute, which consumes the
  // moved run.
  if (focus) run.bind(query::Variable{"this"}, std::move(*focus));
  auto results = std::move(run).execute();
  if (!results) {
    ADD_FAILURE() << results.error().display();
    return {};
  }
  auto* triples = std::get_if<query::Triples>(&*results);
  if (!triples) {
    ADD_FAILURE() << "not a triple sequence";
    return {};
  }
  std::set<std::string> out;
  while (auto triple = triples->next()) {
    // Collection stops at the first error element and records it.
    if (!*triple) {
      ADD_FAILURE() << (*triple).error().display();
      break;
    }
    const rdf::QuadView& q = **triple;
    out.insert(fixtures::prefixed(q.subject) + " " + fixtures::prefixed(q.predicate) + " " +
               fixtures::prefixed(q.object));
  }
  return out;
}

std::set<std::string> names(const std::vector<query::Variable>& variables) {
  std::set<std::string> out;
  for (const auto& variable : variables) out.insert(variable.name);
  return out;
}

TEST(CompileQuery, ConstructPatternsProjectThisForTheFocusNode) {
  const auto prepared = lowered("CONSTRUCT { ?this ex:q ?o } WHERE { ?s ex:p ?o }",
                                QueryKind::Construct, {"ex:Decl"});
  ASSERT_TRUE(prepared) << prepared.error().display();
  // The WHERE clause never mentions ?this, yet the lowered pattern is a projection that adds it
  // beside ?s and ?o, so the bound focus reaches the template.
  const auto* project = std::get_if<query::Project>(&prepared->query().pattern.value);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(names(project->variables), (std::set<std::string>{"s", "o", "this"}));
  EXPECT_EQ(prepared->query().construct_template.size(), 1u);
  // ?this is bound to ex:f, which is not in data(). Each of the two ex:p rows (values 1 and 2)
  // yields one triple with ex:f as subject.
  EXPECT_EQ(constructed(*prepared, term("ex:f")),
            (std::set<std::string>{"ex:f ex:q \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                                   "ex:f ex:q \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}));
}

TEST(CompileQuery, ConstructPatternsThatUseThisAreRestrictedToTheFocusNode) {
  const auto prepared = lowered("CONSTRUCT { ?this ex:q ?o } WHERE { ?this ex:p ?o } LIMIT 5",
                                QueryKind::Construct, {"ex:Decl"});
  ASSERT_TRUE(prepared) << prepared.error().display();
  // Here ?this appears in WHERE, so binding ex:b leaves only the ex:b ex:p 2 match. LIMIT 5 does
  // not cut it.
  EXPECT_EQ(constructed(*prepared, term("ex:b")),
            (std::set<std::string>{"ex:b ex:q \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}));
}

// Queries of targets and rules never leave the process: SERVICE fails (or, when SILENT, yields
// nothing from outside), and FROM and FROM NAMED only pick among the dataset's own graphs.
TEST(CompileQuery, QueriesNeverReachTheNetwork) {
  MatchAllowance matching;
  struct Case {
    const char* text;
    std::set<std::string> focus_nodes;
  };
  // SERVICE SILENT gives one row whose ?this cell is empty text. A FROM graph absent from the
  // dataset gives no rows. FROM and FROM NAMED graphs present in data() contribute their own
  // subjects, and the absent remote named graph adds nothing.
  const Case cases[] = {
      {"SELECT ?this WHERE { SERVICE SILENT <http://remote.example/sparql> { ?this ?p ?o } }",
       {""}},
      {"SELECT ?this FROM <http://remote.example/data> WHERE { ?this ?p ?o }", {}},
      {"SELECT ?this FROM <http://example.org/g1> WHERE { ?this ?p ?o }",
       {"<http://example.org/x>"}},
      {"SELECT ?this FROM NAMED <http://example.org/g2> FROM NAMED <http://remote.example/g> "
       "WHERE { GRAPH ?g { ?this ?p ?o } }",
       {"<http://example.org/y>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto prepared = lowered(c.text, QueryKind::Select);
    ASSERT_TRUE(prepared) << prepared.error().display();
    EXPECT_EQ(this_column(*prepared, data()), c.focus_nodes);
  }
  const auto service =
      lowered("SELECT ?this WHERE { SERVICE <http://remote.example/sparql> { ?this ?p ?o } }",
              QueryKind::Select);
  ASSERT_TRUE(service) << service.error().display();
  // The run starts; the refusal ends the solution sequence before any solution.
  const auto pulled = fixtures::pull_all(service->prepare(Functions(), data(), matching).execute());
  EXPECT_TRUE(pulled.rows.empty());
  EXPECT_EQ(pulled.error, "SERVICE is not supported");
}

}  // namespace
}  // namespace engine::compile
