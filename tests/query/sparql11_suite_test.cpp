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

#include "query/manifest.hpp"
#include "query/parser.hpp"
#include "rdf/reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace query::testing;

struct SuiteQuery {
  fs::path file;
  std::string base;
  bool positive = true;
};

// The syntax tests (with their polarity) or the queries of the evaluation tests of every
// manifest of the suite.
std::vector<SuiteQuery> read_manifests(bool syntax_tests) {
  std::vector<SuiteQuery> queries;
  for_each_suite_folder([&](const SuiteFolder& folder) {
    const ManifestGraph& graph = folder.graph;
    for (const auto& entry : folder.entries()) {
      const std::string type = graph.value(entry, kRdf, "type").value_or(rdf::Term()).value();
      const auto action = graph.value(entry, kMf, "action");
      if (!action) continue;
      const bool syntax = type.ends_with("SyntaxTest11");
      if (syntax != syntax_tests) continue;
      const auto query = syntax ? action : graph.value(*action, kQt, "query");
      if (!query) continue;
      const std::string& iri = query->value();
      queries.push_back(
          {folder.local_file(iri), iri, !syntax || type.ends_with("PositiveSyntaxTest11")});
    }
  });
  return queries;
}

query::ParseOptions options_with_base(const std::string& base) {
  query::ParseOptions options;
  options.base_iri = base;
  return options;
}

TEST(Sparql11Suite, SyntaxTests) {
  if (!fs::exists(kSparql11Suite)) GTEST_SKIP() << "no test suites at " << kSparql11Suite;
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
  if (!fs::exists(kSparql11Suite)) GTEST_SKIP() << "no test suites at " << kSparql11Suite;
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
