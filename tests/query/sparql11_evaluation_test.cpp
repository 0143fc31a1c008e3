// Conformance runner over the evaluation tests of the W3C SPARQL 1.1 query suite. SERVICE and
// entailment tests are out of scope and absent from these manifests.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "conformance_suites.hpp"
#include "query/manifest.hpp"
#include "query/parser.hpp"
#include "query/prepared_query.hpp"
#include "query/result_sets.hpp"
#include "rdf/dataset.hpp"
#include "rdf/isomorphism.hpp"
#include "rdf/reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace query::testing;

// One manifest entry, with each file resolved to a local path and paired with the IRI it had in
// the manifest, which later serves as the base IRI when that file is parsed. The data files form
// the default graph; each graph_data file becomes a named graph named by its own IRI.
struct EvaluationTest {
  std::string name;
  std::string type;
  fs::path query;
  std::string query_iri;
  std::vector<std::pair<fs::path, std::string>> data;        // file, IRI
  std::vector<std::pair<fs::path, std::string>> graph_data;  // file, IRI (the graph name)
  fs::path result;
  std::string result_iri;
};

std::vector<EvaluationTest> read_tests() {
  std::vector<EvaluationTest> tests;
  for_each_suite_folder([&](const SuiteFolder& folder) {
    const ManifestGraph& graph = folder.graph;
    for (const auto& entry : folder.entries()) {
      const std::string type = graph.value(entry, kRdf, "type").value_or(rdf::Term()).value();
      // The type is matched by suffix, so any namespace prefix is accepted; only query evaluation
      // tests and CSV result format tests are kept.
      if (!type.ends_with("QueryEvaluationTest") && !type.ends_with("CSVResultFormatTest"))
        continue;
      const auto action = graph.value(entry, kMf, "action");
      const auto result = graph.value(entry, kMf, "result");
      // Entries lacking an action, a result or a query are dropped here, so they count neither
      // toward the total nor toward the passes checked at the end.
      if (!action || !result) continue;
      EvaluationTest test;
      test.name = entry.value();
      test.type = type;
      const auto query = graph.value(*action, kQt, "query");
      if (!query) continue;
      test.query_iri = query->value();
      test.query = folder.local_file(test.query_iri);
      for (const auto& data : graph.values(*action, kQt, "data")) {
        test.data.emplace_back(folder.local_file(data.value()), data.value());
      }
      for (const auto& data : graph.values(*action, kQt, "graphData")) {
        test.graph_data.emplace_back(folder.local_file(data.value()), data.value());
      }
      test.result_iri = result->value();
      test.result = folder.local_file(test.result_iri);
      tests.push_back(std::move(test));
    }
  });
  return tests;
}

// Data and result files are told apart by extension: ".rdf" is RDF/XML, ".nt" is N-Triples, and
// every other extension, ".ttl" included, is read as Turtle.
rdf::Syntax syntax_of(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".rdf") return rdf::Syntax::RdfXml;
  if (extension == ".nt") return rdf::Syntax::NTriples;
  return rdf::Syntax::Turtle;
}

// Collects quads, optionally moving them all into one named graph.
class Collector final : public rdf::QuadSink {
 public:
  explicit Collector(std::optional<rdf::Term> graph = std::nullopt) : graph_(std::move(graph)) {}
  // Copies the terms out of the view into owned Terms; the incoming quad's graph is replaced by
  // graph_, so with no graph given every quad lands in the default graph.
  void on_quad(const rdf::QuadView& quad) override {
    rdf::Quad owned{rdf::Term(quad.subject), rdf::Term(quad.predicate), rdf::Term(quad.object),
                    graph_};
    quads.push_back(std::move(owned));
  }
  std::vector<rdf::Quad> quads;

 private:
  std::optional<rdf::Term> graph_;
};

// The manifest IRI is the base, so relative IRIs in the file resolve against it; a read or parse
// failure becomes a message that names the file.
std::expected<std::vector<rdf::Quad>, std::string> read_graph(const fs::path& file,
                                                              const std::string& iri,
                                                              std::optional<rdf::Term> graph) {
  const auto text = read_file(file);
  if (!text) return std::unexpected("cannot read " + file.string());
  Collector collector(std::move(graph));
  rdf::ReaderOptions options;
  options.base = iri;
  const auto read = rdf::read_rdf(*text, syntax_of(file), options, collector);
  if (!read) return std::unexpected(file.string() + ": " + read.error().message);
  return std::move(collector.quads);
}

// The reader is chosen by extension; an extension not listed leaves results empty and is reported
// as an unreadable file. RDF result sets are first read as a graph, then interpreted in the
// result-set vocabulary.
std::expected<ResultSet, std::string> expected_results(const EvaluationTest& test) {
  const std::string extension = test.result.extension().string();
  const auto text = read_file(test.result);
  if (!text) return std::unexpected("cannot read " + test.result.string());
  std::optional<ResultSet> results;
  if (extension == ".srx") results = read_srx(*text);
  if (extension == ".srj") results = read_srj(*text);
  if (extension == ".tsv") results = read_tsv(*text);
  if (extension == ".csv") results = read_csv(*text);
  if (extension == ".ttl" || extension == ".rdf") {
    auto quads = read_graph(test.result, test.result_iri, std::nullopt);
    if (!quads) return std::unexpected(quads.error());
    results = read_rdf_results(*quads);
  }
  if (!results) return std::unexpected("unreadable result file " + test.result.string());
  return std::move(*results);
}

// Column i of each solution belongs to variables[i]; unbound columns are left out of the row, so a
// row binds only the variables that have values. The first evaluation error aborts the whole
// conversion.
std::expected<ResultSet, std::string> actual_results(query::Solutions solutions) {
  ResultSet results;
  for (const auto& variable : solutions.variables()) results.variables.push_back(variable.name);
  while (auto item = solutions.next()) {
    if (!*item) return std::unexpected(item->error().display());
    auto& row = results.rows.emplace_back();
    for (std::size_t i = 0; i < results.variables.size(); ++i) {
      if (const auto& value = (*item)->values[i]) row[results.variables[i]] = rdf::Term(*value);
    }
  }
  return results;
}

// The ORDER BY keys of the query's solution sequence, found under its projection and the
// modifiers after it; none when the query does not order its solutions.
std::optional<OrderKeys> order_keys(const query::GraphPattern& pattern) {
  // Descends through Slice, Distinct, Reduced and Project in any nesting and stops at the first
  // other node; keys exist only if that node is an OrderBy. For example Slice over Distinct over
  // Project over OrderBy(?k) yields {"k"}.
  const query::GraphPattern* at = &pattern;
  while (true) {
    if (const auto* slice = std::get_if<query::Slice>(&at->value)) {
      at = &*slice->inner;
    } else if (const auto* distinct = std::get_if<query::Distinct>(&at->value)) {
      at = &*distinct->inner;
    } else if (const auto* reduced = std::get_if<query::Reduced>(&at->value)) {
      at = &*reduced->inner;
    } else if (const auto* project = std::get_if<query::Project>(&at->value)) {
      at = &*project->inner;
    } else {
      break;
    }
  }
  const auto* order_by = std::get_if<query::OrderBy>(&at->value);
  if (order_by == nullptr) return std::nullopt;
  OrderKeys keys;
  for (const auto& condition : order_by->conditions) {
    const auto* variable = std::get_if<query::Variable>(&condition.expression.value);
    // An expression key such as (?a + 1) becomes none, which compare_results treats as showing no
    // ties, so such results must match row by row.
    keys.push_back(variable ? std::optional(variable->name) : std::nullopt);
  }
  return keys;
}

// Runs one test; an empty string is a pass, anything else says why it failed.
std::string run(const EvaluationTest& test) {
  // The default-graph files are merged into one dataset; a failure in any file fails the test
  // before the query is read.
  rdf::Dataset dataset;
  for (const auto& [file, iri] : test.data) {
    auto quads = read_graph(file, iri, std::nullopt);
    if (!quads) return quads.error();
    for (const auto& quad : *quads) dataset.insert(quad.view());
  }
  for (const auto& [file, iri] : test.graph_data) {
    auto quads = read_graph(file, iri, rdf::Term::iri(iri));
    if (!quads) return quads.error();
    for (const auto& quad : *quads) dataset.insert(quad.view());
  }
  const auto text = read_file(test.query);
  if (!text) return "cannot read " + test.query.string();
  query::ParseOptions options;
  options.base_iri = test.query_iri;
  auto parsed = query::parse_query(*text, options);
  if (!parsed) return "parse error: " + parsed.error().message;
  // The keys are taken before the parsed query is moved into the PreparedQuery, after which parsed
  // can no longer be used.
  const std::optional<OrderKeys> order = order_keys(parsed->pattern);
  const query::PreparedQuery prepared(std::move(*parsed));
  auto results = prepared.execute(dataset);
  if (!results) return "evaluation error: " + results.error().display();

  // A triples result is compared as a graph against the result file with the isomorphism check;
  // its quads get no graph name, matching the default graph that read_graph produces for the
  // expected file.
  if (auto* triples = std::get_if<query::Triples>(&*results)) {
    std::vector<rdf::Quad> actual;
    while (auto item = triples->next()) {
      if (!*item) return "evaluation error: " + item->error().display();
      const rdf::QuadView& quad = **item;
      actual.push_back({rdf::Term(quad.subject), rdf::Term(quad.predicate), rdf::Term(quad.object),
                        std::nullopt});
    }
    auto expected = read_graph(test.result, test.result_iri, std::nullopt);
    if (!expected) return expected.error();
    return rdf::testing::Isomorphism::equal(*expected, actual) ? "" : "different graph";
  }
  auto expected = expected_results(test);
  if (!expected) return expected.error();
  ResultSet actual;
  // An ASK result fills only boolean and leaves variables and rows empty; every other non-graph
  // result is a solution sequence.
  if (const bool* answer = std::get_if<bool>(&*results)) {
    actual.boolean = *answer;
  } else {
    auto solutions = actual_results(std::move(std::get<query::Solutions>(*results)));
    if (!solutions) return "evaluation error: " + solutions.error();
    actual = std::move(*solutions);
  }
  // A CSV file keeps no types, so the actual results are reduced to text the same way; otherwise a
  // typed literal could never equal its CSV reading.
  if (test.result.extension() == ".csv") actual = as_csv(actual);
  // Without ORDER BY, order is nullopt and the solutions are compared as a multiset.
  return compare_results(*expected, actual, order);
}

TEST(Sparql11Suite, EvaluationTests) {
  VB_REQUIRE_SUITE(kSparql11Suite);
  const auto tests = read_tests();
  int passed = 0;
  for (const auto& test : tests) {
    // Each failing test is recorded with ADD_FAILURE, so one failure does not stop the remaining
    // tests from running.
    if (const std::string failure = run(test); failure.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << test.name << ": " << failure;
    }
  }
  std::cout << "sparql11 evaluation: " << passed << " passed\n";
  // The total is pinned as well as the passes, so a manifest change that adds or drops evaluation
  // tests fails even when every test that was read passes.
  EXPECT_EQ(tests.size(), 235u);
  EXPECT_EQ(passed, 235);
}

}  // namespace
