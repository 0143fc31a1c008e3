// Conformance runner over the W3C SPARQL 1.1 query suite: every syntax test, and every query
// of the evaluation tests, which must parse.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "query/parser.hpp"
#include "rdf/reader.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(VB_TESTSUITES_DIR) / "rdf-tests/sparql/sparql11";
constexpr std::string_view kPublishedBase = "https://w3c.github.io/rdf-tests/sparql/sparql11/";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

struct SuiteQuery {
  fs::path file;
  std::string base;
  bool positive = true;
};

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kMf = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
constexpr std::string_view kQt = "http://www.w3.org/2001/sw/DataAccess/tests/test-query#";

// A manifest read as triples, looked up by subject and predicate.
class ManifestGraph final : public rdf::QuadSink {
 public:
  void on_quad(const rdf::QuadView& quad) override {
    objects_.emplace(std::pair(rdf::Term(quad.subject), std::string(quad.predicate.value)),
                     rdf::Term(quad.object));
  }

  std::optional<rdf::Term> value(const rdf::Term& subject, std::string_view ns,
                                 std::string_view local) const {
    const auto found = objects_.find({subject, std::string(ns) + std::string(local)});
    if (found == objects_.end()) return std::nullopt;
    return found->second;
  }

  std::vector<rdf::Term> list(std::optional<rdf::Term> head) const {
    std::vector<rdf::Term> items;
    while (head && head->is_blank()) {
      if (auto first = value(*head, kRdf, "first")) items.push_back(*first);
      head = value(*head, kRdf, "rest");
    }
    return items;
  }

 private:
  std::map<std::pair<rdf::Term, std::string>, rdf::Term> objects_;
};

// The syntax tests (with their polarity) or the queries of the evaluation tests of every
// manifest of the suite.
std::vector<SuiteQuery> read_manifests(bool syntax_tests) {
  std::vector<SuiteQuery> queries;
  for (const auto& folder : fs::directory_iterator(kSuite)) {
    const fs::path manifest = folder.path() / "manifest.ttl";
    if (!fs::exists(manifest)) continue;
    const std::string base = std::string(kPublishedBase) + folder.path().filename().string() + "/";
    ManifestGraph graph;
    const std::string manifest_iri = base + "manifest.ttl";
    rdf::ReaderOptions options;
    options.base = manifest_iri;
    const auto read = rdf::read_rdf(read_file(manifest), rdf::Syntax::Turtle, options, graph);
    if (!read) ADD_FAILURE() << manifest << ": " << read.error().message;
    const rdf::Term manifest_node = rdf::Term::iri(manifest_iri);
    for (const auto& entry : graph.list(graph.value(manifest_node, kMf, "entries"))) {
      const std::string type = graph.value(entry, kRdf, "type").value_or(rdf::Term()).value();
      const auto action = graph.value(entry, kMf, "action");
      if (!action) continue;
      const bool syntax = type.ends_with("SyntaxTest11");
      if (syntax != syntax_tests) continue;
      const auto query = syntax ? action : graph.value(*action, kQt, "query");
      if (!query) continue;
      const std::string& iri = query->value();
      queries.push_back({folder.path() / iri.substr(base.size()), iri,
                         !syntax || type.ends_with("PositiveSyntaxTest11")});
    }
  }
  return queries;
}

query::ParseOptions options_with_base(const std::string& base) {
  query::ParseOptions options;
  options.base_iri = base;
  return options;
}

TEST(Sparql11Suite, SyntaxTests) {
  if (!fs::exists(kSuite)) GTEST_SKIP() << "no test suites at " << kSuite;
  const auto tests = read_manifests(true);
  int passed = 0, failed = 0, positives = 0;
  for (const auto& test : tests) {
    positives += test.positive;
    const auto parsed = query::parse_query(read_file(test.file), options_with_base(test.base));
    if (parsed.has_value() == test.positive) {
      ++passed;
      continue;
    }
    ++failed;
    ADD_FAILURE() << test.file
                  << (test.positive ? " should parse: " + parsed.error().message
                                    : std::string(" should not parse"));
  }
  std::cout << "sparql11 syntax: " << passed << " passed, " << failed << " failed\n";
  EXPECT_EQ(positives, 63);
  EXPECT_EQ(tests.size() - positives, 40u);
}

TEST(Sparql11Suite, EvaluationQueriesParse) {
  if (!fs::exists(kSuite)) GTEST_SKIP() << "no test suites at " << kSuite;
  const auto queries = read_manifests(false);
  int passed = 0, failed = 0;
  for (const auto& query : queries) {
    const auto parsed = query::parse_query(read_file(query.file), options_with_base(query.base));
    if (parsed) {
      ++passed;
      continue;
    }
    ++failed;
    ADD_FAILURE() << query.file << ": " << parsed.error().message;
  }
  std::cout << "sparql11 evaluation queries: " << passed << " parsed, " << failed << " failed\n";
  EXPECT_GT(passed, 200);
}

}  // namespace
