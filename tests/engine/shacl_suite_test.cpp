// Conformance runner over the W3C SHACL Core and SHACL-SPARQL validation suite. Each test
// compiles its shapes graph, validates its data graph and compares the outcome with the expected
// report at two levels: the conformance boolean, and the report graph itself, reduced to what the
// suite prescribes and compared up to blank-node relabelling.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conformance_suites.hpp"
#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/validation_run.hpp"
#include "engine/graph/parse.hpp"
#include "rdf/isomorphism.hpp"
#include "rdf/vocabulary.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(VB_TESTSUITES_DIR) / "shacl/tests";

constexpr std::string_view kMf = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
constexpr std::string_view kSht = "http://www.w3.org/ns/shacl-test#";

rdf::Term iri(std::string_view ns, std::string_view local) {
  return rdf::Term::iri(std::string(ns) + std::string(local));
}
rdf::Term sh(std::string_view local) {
  return iri(rdf::vocab::kSh, local);
}

// A file of the suite is read against its file: IRI, which maps straight back to its path.
std::string file_iri(const fs::path& path) {
  return "file://" + fs::absolute(path).lexically_normal().generic_string();
}
fs::path file_path(const rdf::Term& file) {
  const std::string& text = file.value();
  return text.starts_with("file://") ? fs::path(text.substr(7)) : fs::path(text);
}

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Result<rdf::Dataset> read_turtle(const fs::path& path) {
  auto text = read_text(path);
  if (!text) return fail(Error::runtime("cannot read " + path.string()));
  return graph::parse(*text, rdf::Syntax::Turtle, file_iri(path));
}

// Lookups in the default graph of a dataset, by term.
class Graph {
 public:
  explicit Graph(const rdf::Dataset& dataset) : dataset_(dataset) {}

  std::vector<rdf::Term> objects(const rdf::Term& subject, const rdf::Term& predicate) const {
    return fixtures::objects_of(dataset_, subject, predicate);
  }
  std::optional<rdf::Term> one(const rdf::Term& subject, const rdf::Term& predicate) const {
    auto all = objects(subject, predicate);
    if (all.size() != 1) return std::nullopt;
    return all.front();
  }
  std::vector<rdf::Term> list(rdf::Term head) const {
    std::vector<rdf::Term> items;
    const rdf::Term first = iri(rdf::vocab::kRdf, "first");
    const rdf::Term rest = iri(rdf::vocab::kRdf, "rest");
    while (head.is_blank() && items.size() < 10000) {
      if (auto item = one(head, first)) items.push_back(*item);
      auto next = one(head, rest);
      if (!next) break;
      head = *next;
    }
    return items;
  }
  // Every triple whose subject is `subject`, as (predicate, object).
  std::vector<std::pair<rdf::Term, rdf::Term>> triples_of(const rdf::Term& subject) const {
    std::vector<std::pair<rdf::Term, rdf::Term>> out;
    const auto s = dataset_.find(subject);
    if (!s) return out;
    dataset_.for_each({.s = *s, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
      out.emplace_back(dataset_.term(q.p), dataset_.term(q.o));
    });
    return out;
  }

 private:
  const rdf::Dataset& dataset_;
};

struct TestCase {
  std::string name;  // the test's IRI relative to the suite folder, without the file: prefix
  fs::path file;     // the file that holds the test and its expected report
  rdf::Term entry;
  fs::path shapes, data;
};

// Every sht:Validate entry reachable from the manifest through mf:include, in manifest order.
void collect_tests(const fs::path& manifest, std::vector<TestCase>& tests,
                   std::vector<std::string>& errors) {
  auto dataset = read_turtle(manifest);
  if (!dataset) {
    errors.push_back(manifest.string() + ": " + dataset.error().display());
    return;
  }
  const Graph graph(*dataset);
  const rdf::Term self = rdf::Term::iri(file_iri(manifest));
  for (const rdf::Term& included : graph.objects(self, iri(kMf, "include"))) {
    collect_tests(file_path(included), tests, errors);
  }
  for (const auto& entries : graph.objects(self, iri(kMf, "entries"))) {
    for (const rdf::Term& entry : graph.list(entries)) {
      TestCase test;
      test.entry = entry;
      test.file = manifest;
      test.name = fs::path(file_path(entry))
                      .lexically_relative(fs::absolute(kSuite).lexically_normal())
                      .string();
      const auto action = graph.one(entry, iri(kMf, "action"));
      const auto shapes = action ? graph.one(*action, iri(kSht, "shapesGraph")) : std::nullopt;
      const auto data = action ? graph.one(*action, iri(kSht, "dataGraph")) : std::nullopt;
      if (!shapes || !data) {
        errors.push_back(test.name + ": no shapes graph or data graph");
        continue;
      }
      test.shapes = file_path(*shapes);
      test.data = file_path(*data);
      tests.push_back(std::move(test));
    }
  }
}

// The report as the suite compares it: the report node with its type, conformance and results;
// each result with only the properties the suite keeps, its messages only where the expected
// report has the same literal, its path's blank nodes copied afresh at every place; no details.
// Report and result nodes become blank nodes whatever they were.
class ReducedReport {
 public:
  ReducedReport(const rdf::Dataset& dataset, const std::set<rdf::Term>& messages)
      : graph_(dataset), messages_(messages) {}

  std::vector<rdf::Quad> reduce(const rdf::Term& report) {
    const rdf::Term type = iri(rdf::vocab::kRdf, "type");
    const rdf::Term node = rdf::Term::blank("reduced-report");
    for (const rdf::Term& object : graph_.objects(report, type)) {
      if (object == sh("ValidationReport")) add(node, type, object);
    }
    for (const rdf::Term& conforms : graph_.objects(report, sh("conforms"))) {
      add(node, sh("conforms"), conforms);
    }
    for (const rdf::Term& result : graph_.objects(report, sh("result"))) {
      const rdf::Term copy = rdf::Term::blank("reduced-result-" + std::to_string(results_++));
      add(node, sh("result"), copy);
      reduce_result(result, copy);
    }
    return std::move(quads_);
  }

 private:
  void reduce_result(const rdf::Term& result, const rdf::Term& copy) {
    const rdf::Term type = iri(rdf::vocab::kRdf, "type");
    for (const auto& [predicate, object] : graph_.triples_of(result)) {
      if (predicate == type) {
        if (object == sh("ValidationResult")) add(copy, predicate, object);
      } else if (predicate == sh("resultPath")) {
        add(copy, predicate, copy_path(object));
      } else if (predicate == sh("resultMessage")) {
        if (messages_.contains(object)) add(copy, predicate, object);
      } else if (kept(predicate)) {
        add(copy, predicate, object);
      }
    }
  }

  static bool kept(const rdf::Term& predicate) {
    for (std::string_view local : {"focusNode", "resultSeverity", "sourceConstraint",
                                   "sourceConstraintComponent", "sourceShape", "value"}) {
      if (predicate == sh(local)) return true;
    }
    return false;
  }

  // A tree copy of the path's blank nodes: paths are small and acyclic, and the depth bound only
  // guards against a report that is neither.
  rdf::Term copy_path(const rdf::Term& node, int depth = 0) {
    if (!node.is_blank() || depth > 64) return node;
    const rdf::Term copy = rdf::Term::blank("reduced-path-" + std::to_string(paths_++));
    for (const auto& [predicate, object] : graph_.triples_of(node)) {
      add(copy, predicate, copy_path(object, depth + 1));
    }
    return copy;
  }

  void add(const rdf::Term& s, const rdf::Term& p, const rdf::Term& o) {
    quads_.push_back({s, p, o, std::nullopt});
  }

  Graph graph_;
  const std::set<rdf::Term>& messages_;
  std::vector<rdf::Quad> quads_;
  std::size_t results_ = 0, paths_ = 0;
};

// The outcome of one test: whether the conformance agreed, and an empty text when the reduced
// reports agree too, else how they differ.
struct Outcome {
  bool conforms_agrees = false;
  std::string failure;
};

Outcome failed(std::string why) {
  return {false, std::move(why)};
}

Outcome run(const TestCase& test) {
  MatchAllowance matching;
  auto file = read_turtle(test.file);
  if (!file) return failed("cannot read the test: " + file.error().display());
  const Graph graph(*file);
  const auto expected = graph.one(test.entry, iri(kMf, "result"));
  if (!expected) return failed("no expected result");
  const bool expects_failure = *expected == iri(kSht, "Failure");

  auto shapes = read_turtle(test.shapes);
  if (!shapes) return failed("cannot read the shapes graph: " + shapes.error().display());
  auto compiled = CompiledShapes::compile_with_namespaces(std::move(*shapes), false, false, {});
  if (!compiled) {
    if (expects_failure) return {true, ""};
    return failed("compilation failed: " + compiled.error().display());
  }
  auto data_text = read_text(test.data);
  if (!data_text) return failed("cannot read " + test.data.string());
  auto data = graph::parse_dataset(*data_text, rdf::Syntax::Turtle, file_iri(test.data));
  if (!data) return failed("cannot read the data graph: " + data.error().display());
  Options options;
  options.max_rule_iterations = 1;
  options.max_validation_depth = 50;
  auto outcome = execute::validate(*compiled, *data, options, matching);
  if (!outcome) {
    if (expects_failure) return {true, ""};
    return failed("validation failed: " + outcome.error().display());
  }
  if (expects_failure) return failed("validated where a failure was expected");

  const auto expected_conforms = graph.one(*expected, sh("conforms"));
  const bool conforms_agrees =
      expected_conforms && expected_conforms->value() == (outcome->conforms ? "true" : "false");
  std::set<rdf::Term> messages;
  for (const rdf::Term& result : graph.objects(*expected, sh("result"))) {
    for (const rdf::Term& message : graph.objects(result, sh("resultMessage"))) {
      messages.insert(message);
    }
  }
  const std::vector<rdf::Quad> want = ReducedReport(*file, messages).reduce(*expected);
  std::optional<rdf::Term> root;
  outcome->report.for_each({.g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
    if (outcome->report.term(q.o) == sh("ValidationReport")) {
      root = rdf::Term(outcome->report.term(q.s));
    }
  });
  if (!root) return {conforms_agrees, "the report has no report node"};
  const std::vector<rdf::Quad> got = ReducedReport(outcome->report, messages).reduce(*root);
  if (rdf::testing::Isomorphism::equal(want, got)) return {conforms_agrees, ""};
  return {conforms_agrees, "reports differ: " + std::to_string(want.size()) +
                               " triples expected, " + std::to_string(got.size()) + " given"};
}

// Tests whose reports differ from the expected ones, each with exactly how; their conformance
// still agrees.
const std::map<std::string, std::string> kReportsLeftOut = {
    // The path node is both a list and an sh:inversePath node, an ill-formed path that the suite
    // accepts; the expected report keeps only the list part of it, ours copies the node whole.
    {"core/path/path-strange-001", "reports differ: 14 triples expected, 15 given"},
    {"core/path/path-strange-002", "reports differ: 14 triples expected, 17 given"},
};

TEST(ShaclSuite, Validate) {
  VB_REQUIRE_SUITE(kSuite);
  std::vector<TestCase> tests;
  std::vector<std::string> errors;
  collect_tests(kSuite / "manifest.ttl", tests, errors);
  for (const std::string& error : errors) ADD_FAILURE() << error;
  EXPECT_EQ(tests.size(), 120u);
  std::set<std::string> seen;
  std::size_t conforming = 0, full = 0;
  for (const TestCase& test : tests) {
    seen.insert(test.name);
    const Outcome outcome = run(test);
    if (outcome.conforms_agrees) {
      ++conforming;
    } else {
      ADD_FAILURE() << test.name << ": the conformance differs (" << outcome.failure << ")";
    }
    const auto left_out = kReportsLeftOut.find(test.name);
    if (left_out == kReportsLeftOut.end()) {
      if (outcome.failure.empty()) {
        ++full;
      } else {
        ADD_FAILURE() << test.name << ": " << outcome.failure;
      }
    } else if (outcome.failure != left_out->second) {
      ADD_FAILURE() << test.name << " is left out as failing with \"" << left_out->second
                    << "\" but "
                    << (outcome.failure.empty() ? "passes"
                                                : "fails with \"" + outcome.failure + "\"");
    }
  }
  for (const auto& [name, failure] : kReportsLeftOut) {
    if (!seen.contains(name)) ADD_FAILURE() << "no test is named " << name;
  }
  EXPECT_EQ(conforming, 120u);
  EXPECT_EQ(full, 118u);
  std::cout << "shacl: " << conforming << " conform, " << full << " with the full report, "
            << kReportsLeftOut.size() << " reports left out\n";
}

}  // namespace
}  // namespace engine
