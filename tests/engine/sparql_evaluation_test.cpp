/*
 * Tests how a lowered SPARQL validator turns query solutions into result rows. `lowered` builds a
 * SELECT or ASK validator from query text against a small shapes graph. `Evaluation` runs it for
 * one focus node over the fixed data graph, and `shown` flattens each row into a string that can
 * be compared. The cases cover which solutions become rows, deactivation, ASK results, duplicate
 * removal, the row key and message placeholders, the ?failure variable, error propagation,
 * substitution into nested queries and paths, and reading the shapes graph through a named graph.
 * Each test lowers its own constraint, while the graphs and namespaces are shared read-only
 * constants.
 */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/functions.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "graph_fixtures.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine::sparql {
namespace {

namespace model = shacl_structural_model;
using fixtures::iri;
using fixtures::literal;
using fixtures::tagged;
using fixtures::term;
using fixtures::trig;
using fixtures::typed;

// Prefix pairs handed to lowering, so query texts may write ex: and xsd: names without PREFIX
// lines of their own.
const std::vector<std::pair<std::string, std::string>> kNamespaces{
    {"ex", "http://example.org/"}, {"xsd", "http://www.w3.org/2001/XMLSchema#"}};
// An empty function table, shared by every run, since no query in this file calls a custom
// function.
const Functions kNoFunctions;

// Data graph whose counts the tests rely on: ex:a has two ex:p integers, two ex:q IRIs and an ex:r
// link to a blank node whose ex:s is "deep", and ex:b has only ex:p 3. So ex:a gives two ex:p rows
// and ex:b gives one.
const rdf::Dataset kData = trig(R"(
  ex:a ex:p 1, 2 ; ex:q ex:x, ex:y ; ex:r _:r1 .
  _:r1 ex:s "deep" .
  ex:b ex:p 3 .
)");
// Shapes graph given to lowering; its one triple gives ex:S a limit of 2, which only the
// named-graph test reads.
const rdf::Dataset kShapesGraph = trig(R"(
  ex:S ex:limit 2 .
)");

// Wraps the text as a SELECT validator, or an ASK one when ask is set, names it ex:V, and lowers
// it with the optional path and messages, no parameter bindings and no component. A lowering
// failure is reported with the query text.
SparqlConstraint lowered(std::string_view text, bool ask = false,
                         std::vector<rdf::Term> messages = {}, const Path* path = nullptr) {
  model::SparqlQuery query{literal(text), {}};
  model::SparqlSelectOrAsk tagged =
      ask ? model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Ask{std::move(query)}}
          : model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Select{std::move(query)}};
  auto constraint = lower_validator(kShapesGraph, {term("ex:V"), std::move(tagged), messages, {}},
                                    path, {}, false, std::nullopt, kNamespaces);
  EXPECT_TRUE(constraint) << text << ": " << constraint.error().display();
  // value() throws on a failure, which ends the test instead of reading an empty result.
  return std::move(constraint).value();
}

// One evaluation request: the constraint, the focus node in prefixed form (ex:a by default), the
// shape's own messages and an optional value for ASK validators. Aggregate initialisation lets a
// test give only the leading fields.
struct Evaluation {
  const SparqlConstraint& constraint;
  const char* focus = "ex:a";
  std::vector<rdf::Term> shape_messages = {};
  std::optional<rdf::Term> value = {};

  // Converts the stored value to the optional view that evaluate takes, and always evaluates for
  // shape ex:S, the shape whose limit the shapes graph records.
  Result<std::vector<SparqlRow>> run(const SparqlRunData& data) const {
    std::optional<rdf::TermView> value_view;
    if (value) value_view = value->view();
    return constraint.evaluate(data, term("ex:S"), term(focus), shape_messages, value_view);
  }
  // Runs over kData alone, with a null combined dataset, a blank node labelled unused in place of
  // the shapes-graph node and a fresh match allowance. A constraint that reads the shapes graph
  // therefore fails under this overload, as the last test checks.
  Result<std::vector<SparqlRow>> run() const {
    MatchAllowance matching;
    return run({kData, nullptr, fixtures::blank("unused"), kNoFunctions, matching});
  }
};

// N-Triples form of an optional term, or "-" when unbound, so a missing value or path still shows
// in the row string.
std::string text(const std::optional<rdf::Term>& term) {
  return term ? rdf::to_ntriples(*term) : "-";
}

// A row as "this value path | message | message", messages sorted.
std::string shown(const SparqlRow& row) {
  // For example, focus ex:a with value 1 and no path gives the IRI, then "1"^^xsd:integer written
  // out in full, then "-".
  std::string out = rdf::to_ntriples(row.this_node) + " " + text(row.value) + " " + text(row.path);
  // Messages go through a set, so the comparison ignores their order and shows each text once.
  std::set<std::string> messages;
  for (const rdf::Term& message : row.messages) messages.insert(rdf::to_ntriples(message));
  for (const std::string& message : messages) out += " | " + message;
  return out;
}

std::vector<std::string> shown(const Result<std::vector<SparqlRow>>& rows) {
  // A failed run becomes a single "error: ..." entry, so a mismatch prints the error instead of
  // comparing against an empty list.
  if (!rows) return {"error: " + rows.error().display()};
  std::vector<std::string> out;
  for (const SparqlRow& row : *rows) out.push_back(shown(row));
  return out;
}

using Rows = std::vector<std::string>;

// The rows name only the focus node given to the run, never another subject, and a focus without
// ex:p triples yields none. This shows that $this is fixed to the focus node rather than ranging
// over the data.
TEST(SparqlEvaluation, RowsComeFromTheFocusNodesSolutions) {
  const SparqlConstraint constraint = lowered("SELECT $this ?value { $this ex:p ?value }");
  EXPECT_EQ(shown(Evaluation{constraint}.run()),
            (Rows{"<http://example.org/a> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> -",
                  "<http://example.org/a> \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> -"}));
  EXPECT_EQ(shown(Evaluation{constraint, "ex:b"}.run()),
            (Rows{"<http://example.org/b> \"3\"^^<http://www.w3.org/2001/XMLSchema#integer> -"}));
  EXPECT_EQ(shown(Evaluation{constraint, "ex:nothing"}.run()), Rows{});
}

// Only the blank object passes the filter, so there is exactly one row, and its path column is
// filled from the projected ?path.
TEST(SparqlEvaluation, AValueAndPathOfTheSolutionReachTheRow) {
  const SparqlConstraint constraint =
      lowered("SELECT $this ?value ?path { $this ?path ?value FILTER(isBlank(?value)) }");
  EXPECT_EQ(shown(Evaluation{constraint}.run()),
            (Rows{"<http://example.org/a> _:r1 <http://example.org/r>"}));
}

// The unbalanced regex makes an active run fail, so the empty result after setting deactivated
// shows that evaluation does not start at all.
TEST(SparqlEvaluation, DeactivatedConstraintsRunNothing) {
  SparqlConstraint constraint = lowered("SELECT $this { FILTER(REGEX(\"a\", \"(\")) }");
  EXPECT_FALSE(Evaluation{constraint}.run());
  constraint.deactivated = true;
  EXPECT_EQ(shown(Evaluation{constraint}.run()), Rows{});
}

// ex:a has ex:p 1 but not ex:p 3. The given value fills $value, and a row, carrying that value,
// appears only when the ASK pattern finds no solution.
TEST(SparqlEvaluation, AskValidatorsGiveARowWhenTheirPatternHasNoSolution) {
  const SparqlConstraint constraint = lowered("ASK { $this ex:p $value }", true);
  EXPECT_EQ(shown(Evaluation{constraint, "ex:a", {}, typed("1", "xsd:integer")}.run()), Rows{});
  EXPECT_EQ(shown(Evaluation{constraint, "ex:a", {}, typed("3", "xsd:integer")}.run()),
            (Rows{"<http://example.org/a> \"3\"^^<http://www.w3.org/2001/XMLSchema#integer> -"}));
}

// Rows are deduplicated on the projected columns, not on the printed text. With ?o projected, the
// ex:x and ex:y solutions stay two rows even though both print alike, because ?o is neither the
// value nor the path.
TEST(SparqlEvaluation, DuplicateSolutionsGiveOneRow) {
  struct Case {
    const char* query;
    Rows rows;
  };
  const Case cases[] = {
      // ?o is not projected, so both solutions are the same row.
      {"SELECT $this { $this ex:q ?o }", {"<http://example.org/a> - -"}},
      {"SELECT $this ?o { $this ex:q ?o }",
       {"<http://example.org/a> - -", "<http://example.org/a> - -"}},
      // Bound in one solution and unbound in the other: two rows, in solution order.
      {"SELECT $this ?x { { BIND(1 AS ?x) } UNION { } UNION { BIND(1 AS ?x) } }",
       {"<http://example.org/a> - -", "<http://example.org/a> - -"}},
  };
  // Each case lowers its own constraint, and the query text is attached to any failure.
  for (const Case& c : cases) {
    EXPECT_EQ(shown(Evaluation{lowered(c.query)}.run()), c.rows) << c.query;
  }
}

// SolutionLayout::of builds the row key from the projection, dropping currentShape and shapesGraph
// and sorting the remaining names. It also records where this, value and path sit, and gives each
// key name a placeholder in both the {?name} and {$name} spellings.
TEST(SparqlEvaluation, TheRowKeyLeavesOutCurrentShapeAndShapesGraphAndSortsByName) {
  const query::Variable projection[] = {{"this"},        {"value"}, {"currentShape"},
                                        {"shapesGraph"}, {"b"},     {"a"}};
  const SolutionLayout layout = SolutionLayout::of(projection);
  std::vector<std::string> key;
  // column.column indexes the projection as written, so this maps each key entry back to its
  // variable name.
  for (const auto& column : layout.key) key.push_back(projection[column.column].name);
  EXPECT_EQ(key, (std::vector<std::string>{"a", "b", "this", "value"}));
  EXPECT_EQ(layout.key.front().question_placeholder, "{?a}");
  EXPECT_EQ(layout.key.front().dollar_placeholder, "{$a}");
  // These positions index the projection, not the sorted key: this is at 0 and value at 1 in the
  // array above.
  EXPECT_EQ(layout.this_column, 0u);
  EXPECT_EQ(layout.value_column, 1u);
  // No ?path is projected, so the optional stays empty.
  EXPECT_FALSE(layout.path_column);
}

// A placeholder takes the lexical text of the row's value: an IRI without brackets, the blank node
// by its label r1, and the result loses any language tag. Placeholders for currentShape,
// shapesGraph or unbound names stay as written. Keys are replaced in sorted order, so in the last
// case "[{?a}]" becomes "[{?value}]" and then "[v]".
TEST(SparqlEvaluation, MessagesFillInThePlaceholdersOfTheRowKey) {
  struct Case {
    const char* query;
    std::vector<rdf::Term> messages;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT $this ?value { BIND(5 AS ?value) }",
       {literal("{?value} of {$this}")},
       "\"5 of http://example.org/a\""},
      {"SELECT $this ?value { $this ex:r ?value }",
       {tagged("{?value} at {$value}", "en")},
       "\"r1 at r1\""},
      {"SELECT $this { }",
       {literal("{?shapesGraph} {$currentShape} {?unbound} {?this}")},
       "\"{?shapesGraph} {$currentShape} {?unbound} http://example.org/a\""},
      // ?a is replaced before ?value, so the text it brings in is replaced too.
      {"SELECT $this ?a ?value { BIND(\"{?value}\" AS ?a) BIND(\"v\"@en AS ?value) }",
       {literal("[{?a}]")},
       "\"[v]\""},
  };
  for (const Case& c : cases) {
    // Each case must give exactly one row with one message; the ASSERTs stop the case before it
    // indexes into them.
    const SparqlConstraint constraint = lowered(c.query, false, c.messages);
    auto rows = Evaluation{constraint}.run();
    ASSERT_TRUE(rows) << rows.error().display();
    ASSERT_EQ(rows->size(), 1u) << c.query;
    ASSERT_EQ((*rows)[0].messages.size(), 1u) << c.query;
    const rdf::Term& message = (*rows)[0].messages[0];
    EXPECT_EQ(rdf::to_ntriples(message), c.expected) << c.query;
  }
}

// The shape's messages come before the validator's own. After substitution, "same {?this}" and
// "same {$this}" read alike and are kept once, giving three messages, and the language-tagged
// "shape" comes out as a plain literal.
TEST(SparqlEvaluation, ShapeMessagesComeFirstAndEqualTextsMerge) {
  const SparqlConstraint constraint =
      lowered("SELECT $this { }", false, {literal("same {$this}"), literal("own")});
  auto rows =
      Evaluation{constraint, "ex:a", {literal("same {?this}"), tagged("shape", "en")}}.run();
  ASSERT_TRUE(rows) << rows.error().display();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].messages,
            (std::vector{literal("same http://example.org/a"), literal("shape"), literal("own")}));
}

// A bound ?failure fails the whole run only when it is the boolean true, written either as the
// keyword or as the typed literal. false, a typed "1" and the plain string "true" do not, and
// those runs keep both solutions as rows.
TEST(SparqlEvaluation, OnlyATrueBooleanFailureFailsTheRun) {
  const std::pair<const char*, bool> cases[] = {
      {"true", true},      {"\"true\"^^xsd:boolean", true},
      {"false", false},    {"\"1\"^^xsd:boolean", false},
      {"\"true\"", false},
  };
  for (const auto& [failure, fails] : cases) {
    // The empty UNION branch leaves ?failure unbound, so a run that does not fail yields two rows,
    // one per branch.
    const std::string query =
        "SELECT $this ?failure { { } UNION { BIND(" + std::string(failure) + " AS ?failure) } }";
    auto rows = Evaluation{lowered(query)}.run();
    if (!fails) {
      EXPECT_EQ(shown(rows).size(), 2u) << failure;
      continue;
    }
    ASSERT_FALSE(rows) << failure;
    // The message names the validator node, which is ex:V as set by lowered, and the offending
    // variable.
    EXPECT_EQ(rows.error().kind(), Error::Kind::ValidationFailure);
    EXPECT_EQ(rows.error().message(),
              "SPARQL constraint <http://example.org/V> returned ?failure=true");
  }
}

// The unbalanced parenthesis makes REGEX fail during evaluation. This surfaces as a Query error
// whose display starts with the evaluator's own wording, and no rows are returned.
TEST(SparqlEvaluation, EvaluatorAndFunctionErrorsEndTheRun) {
  auto rows = Evaluation{lowered("SELECT $this { FILTER(REGEX(\"a\", \"(\")) }")}.run();
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().kind(), Error::Kind::Query);
  EXPECT_TRUE(
      rows.error().display().starts_with("SPARQL evaluation failed: Invalid SPARQL pattern"))
      << rows.error().display();
}

// The nested query has a solution only if $currentShape inside the sub-select equals ex:S. The
// grouped query keeps a group only for ex:a, which has two ex:p values against one for ex:b.
// {?currentShape} stays literal in the message because that name is left out of the row key.
TEST(SparqlEvaluation, TheGivenValuesReachIntoSubSelectsAndGroups) {
  const SparqlConstraint nested =
      lowered("SELECT $this { { SELECT $this { FILTER($currentShape = ex:S) } } }");
  EXPECT_EQ(shown(Evaluation{nested}.run()), (Rows{"<http://example.org/a> - -"}));
  const SparqlConstraint grouped =
      lowered("SELECT $this { $this ex:p ?v } GROUP BY $this HAVING (COUNT(?v) > 1)", false,
              {literal("{$this} in {?currentShape}")});
  EXPECT_EQ(shown(Evaluation{grouped, "ex:a"}.run()),
            (Rows{"<http://example.org/a> - - | \"http://example.org/a in {?currentShape}\""}));
  EXPECT_EQ(shown(Evaluation{grouped, "ex:b"}.run()), Rows{});
}

// $PATH becomes the sequence ex:r/ex:s, reaching "deep" through the blank node. The path column
// stays unbound because ?path is not projected.
TEST(SparqlEvaluation, PathPatternsFollowTheShapesPath) {
  const Path path(
      Path::Sequence{{Path(Path::Predicate{iri("ex:r")}), Path(Path::Predicate{iri("ex:s")})}});
  const SparqlConstraint constraint =
      lowered("SELECT $this ?value { $this $PATH ?value }", false, {}, &path);
  EXPECT_EQ(shown(Evaluation{constraint}.run()), (Rows{"<http://example.org/a> \"deep\" -"}));
}

// With the focus node substituted, a constraint's query answers as the same query does anywhere:
// EXISTS reads the row it tests, a literal equals itself, and a focus node in no triple meets
// itself through a sequence only when both ends are fixed, in the query text or through $PATH.
TEST(SparqlEvaluation, SubstitutedQueriesAnswerAsTheAlgebraDoes) {
  // The integer 2 in N-Triples form, the one ex:p value of ex:a that is above 1.
  const std::string two = "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  const Path repeated_twice(
      Path::Sequence{{Path(Path::ZeroOrMore{Path(Path::Predicate{iri("ex:p")})}),
                      Path(Path::ZeroOrMore{Path(Path::Predicate{iri("ex:p")})})}});
  // path defaults to null, so only the case that names one lowers with a shape path.
  const struct {
    const char* focus;
    const char* query;
    Rows expected;
    const Path* path = nullptr;
  } cases[] = {
      {"ex:a",
       "SELECT $this ?value { $this ex:p ?value FILTER EXISTS { FILTER(?value > 1) } }",
       {"<http://example.org/a> " + two + " -"}},
      {"ex:a",
       "SELECT $this ?v { $this ex:p ?v FILTER NOT EXISTS { FILTER(?v > 1) } }",
       {"<http://example.org/a> - -"}},
      {"ex:a",
       "SELECT $this { BIND(\"0FA1\"^^xsd:hexBinary AS ?h) FILTER(?h = \"0FA1\"^^xsd:hexBinary) }",
       {"<http://example.org/a> - -"}},
      {"ex:lonely", "SELECT $this ?value { ?value ^(ex:p*/ex:p*) $this }", {}},
      {"ex:lonely", "SELECT $this ?value { $this ex:p*/ex:p* ?value }", {}},
      {"ex:lonely", "SELECT $this ?value { $this $PATH ?value }", {}, &repeated_twice},
      {"ex:lonely",
       "SELECT $this { $this ^(ex:p*/ex:p*) $this }",
       {"<http://example.org/lonely> - -"}},
  };
  for (const auto& test : cases) {
    const SparqlConstraint constraint = lowered(test.query, false, {}, test.path);
    EXPECT_EQ(shown(Evaluation{constraint, test.focus}.run()), test.expected) << test.query;
  }
}

// with_shapes_graph merges the data and the shapes graph into one dataset, with the shapes graph
// under a fresh blank graph name that $shapesGraph is bound to. The filter then keeps only ex:a's
// value 2, the one value at least the limit of 2.
TEST(SparqlEvaluation, TheShapesGraphIsReadThroughItsNamedGraph) {
  const SparqlConstraint constraint = lowered(
      "SELECT $this ?value { GRAPH $shapesGraph { $currentShape ex:limit ?limit } "
      "$this ex:p ?value FILTER(?value >= ?limit) }");
  ASSERT_TRUE(constraint.uses_shapes_graph);
  // A second ShapesBlankNodes over the same graph yields the same graph node, as checked below.
  graph::ShapesBlankNodes blank_nodes(kShapesGraph);
  const DataWithShapes run = with_shapes_graph(kData, kShapesGraph, blank_nodes);
  ASSERT_TRUE(run.shapes_graph.is_blank());
  // The graph node occurs in neither input, so it cannot clash with a term of either.
  EXPECT_FALSE(kData.find(run.shapes_graph));
  EXPECT_FALSE(kShapesGraph.find(run.shapes_graph));
  // The sizes add up, so no quad of either graph is dropped or merged with another.
  EXPECT_EQ(run.dataset.size(), kData.size() + kShapesGraph.size());
  MatchAllowance matching;
  // Unlike the default run(), this run supplies the combined dataset and its graph node.
  const SparqlRunData data{kData, &run.dataset, run.shapes_graph, kNoFunctions, matching};
  EXPECT_EQ(shown(Evaluation{constraint}.run(data)),
            (Rows{"<http://example.org/a> \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> -"}));
  // The same node serves every evaluation of a run, and every run over the same graphs.
  graph::ShapesBlankNodes another_run(kShapesGraph);
  EXPECT_EQ(with_shapes_graph(kData, kShapesGraph, another_run).shapes_graph, run.shapes_graph);
  // A run that was not given the shapes graph says so instead of reading the wrong data.
  auto missing = Evaluation{constraint}.run();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Error::Kind::Runtime);
}

}  // namespace
}  // namespace engine::sparql
