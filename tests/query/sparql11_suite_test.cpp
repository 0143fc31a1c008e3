// Conformance runner over the W3C SPARQL 1.1 query suite: every syntax test, and every query
// of the evaluation tests, which must parse.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "query/parser.hpp"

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

// The manifests are regular enough to be read by pattern: a syntax test names its type and then
// its query as mf:action; an evaluation test names its query as qt:query.
std::vector<SuiteQuery> scan_manifests(bool syntax_tests) {
  static const std::regex kSyntax(
      R"(mf:(Positive|Negative)SyntaxTest11\s*;[^]*?mf:action\s*<([^>]+)>)");
  static const std::regex kEvaluation(R"(qt:query\s*<([^>]+)>)");
  std::vector<SuiteQuery> queries;
  for (const auto& folder : fs::directory_iterator(kSuite)) {
    const fs::path manifest = folder.path() / "manifest.ttl";
    if (!fs::exists(manifest)) continue;
    const std::string text = read_file(manifest);
    const std::string base = std::string(kPublishedBase) + folder.path().filename().string() + "/";
    const std::regex& pattern = syntax_tests ? kSyntax : kEvaluation;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      const std::string file = syntax_tests ? (*it)[2].str() : (*it)[1].str();
      queries.push_back(
          {folder.path() / file, base + file, !syntax_tests || (*it)[1].str() == "Positive"});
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
  const auto tests = scan_manifests(true);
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
  const auto queries = scan_manifests(false);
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
