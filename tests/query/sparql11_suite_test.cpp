// Conformance runner over the W3C SPARQL 1.1 query suite: every syntax test, and every query
// of the evaluation tests, which must parse.

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conformance_suites.hpp"
#include "query/manifest.hpp"
#include "query/parser.hpp"
#include "rdf/reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace query::testing;

// A query file to parse, the IRI it had in the manifest as its base, and whether it must parse.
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
      // Syntax tests are recognised by the type suffix; for them the action is the query file
      // itself, while for evaluation tests the query sits under qt:query of the action.
      const bool syntax = type.ends_with("SyntaxTest11");
      if (syntax != syntax_tests) continue;
      const auto query = syntax ? action : graph.value(*action, kQt, "query");
      if (!query) continue;
      const std::string& iri = query->value();
      // Evaluation queries are always positive; a syntax test is positive only when its type ends
      // with PositiveSyntaxTest11.
      queries.push_back(
          {folder.local_file(iri), iri, !syntax || type.ends_with("PositiveSyntaxTest11")});
    }
  });
  return queries;
}

// Parses a suite query file; a file that cannot be read is an error of its own.
std::expected<query::Query, std::string> parse_file(const SuiteQuery& test) {
  const auto text = read_file(test.file);
  if (!text) return std::unexpected("cannot read " + test.file.string());
  query::ParseOptions options;
  options.base_iri = test.base;
  auto parsed = query::parse_query(*text, options);
  if (!parsed) return std::unexpected(parsed.error().message);
  return std::move(*parsed);
}

TEST(Sparql11Suite, SyntaxTests) {
  VB_REQUIRE_SUITE(kSparql11Suite);
  const auto tests = read_manifests(true);
  int passed = 0, positives = 0;
  for (const auto& test : tests) {
    positives += test.positive;
    const auto parsed = parse_file(test);
    // An unreadable file fails even for a negative test, where a failed parse would otherwise
    // count as a pass.
    if (!parsed && parsed.error().starts_with("cannot read")) {
      ADD_FAILURE() << parsed.error();
    } else if (parsed.has_value() == test.positive) {
      ++passed;
    } else {
      ADD_FAILURE() << test.file
                    << (test.positive ? " should parse: " + parsed.error()
                                      : std::string(" should not parse"));
    }
  }
  std::cout << "sparql11 syntax: " << passed << " passed\n";
  // 63 positive and 40 negative tests, 103 in all, and every one must pass.
  EXPECT_EQ(positives, 63);
  EXPECT_EQ(tests.size() - positives, 40u);
  EXPECT_EQ(passed, 103);
}

TEST(Sparql11Suite, EvaluationQueriesParse) {
  VB_REQUIRE_SUITE(kSparql11Suite);
  const auto queries = read_manifests(false);
  int passed = 0;
  for (const auto& query : queries) {
    if (const auto parsed = parse_file(query); parsed) {
      ++passed;
    } else {
      ADD_FAILURE() << query.file << ": " << parsed.error();
    }
  }
  std::cout << "sparql11 evaluation queries: " << passed << " parsed\n";
  // The same 235 queries that the evaluation runner executes must all parse.
  EXPECT_EQ(passed, 235);
}

}  // namespace
