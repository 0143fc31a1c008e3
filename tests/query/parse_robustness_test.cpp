// Mutated suite queries: whatever the text, parsing returns a query or an error, and a parsed
// query prints, copies and reports its scope without fault (the sanitizers watch).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conformance_suites.hpp"
#include "query/parser.hpp"
#include "query/printer.hpp"

namespace query {
namespace {

namespace fs = std::filesystem;

// Reads every .rq file under the suite, descending into subfolders. A missing suite returns an
// empty list instead of letting the recursive iterator throw.
std::vector<std::string> suite_queries() {
  std::vector<std::string> queries;
  const fs::path suite = fs::path(VB_TESTSUITES_DIR) / "rdf-tests/sparql/sparql11";
  if (!fs::exists(suite)) return queries;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    if (entry.path().extension() != ".rq") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    queries.push_back(text.str());
  }
  return queries;
}

TEST(ParseRobustness, MutatedQueriesParseOrFailCleanly) {
  VB_REQUIRE_SUITE(fs::path(VB_TESTSUITES_DIR) / "rdf-tests/sparql/sparql11");
  const auto corpus = suite_queries();
  // An empty corpus would make the modulo below divide by zero, so it must stop the test here.
  ASSERT_FALSE(corpus.empty()) << "no queries in the SPARQL suite";
  static const std::string kPieces[] = {
      "{",       "}",        "(",      ")",        "[",      "]",      ".",
      ";",       ",",        "?x",     "<a>",      "\"",     "'''",    "\\",
      "\\u00",   "OPTIONAL", "FILTER", "SELECT",   "*",      "/",      "|",
      "^",       "!",        "_:b",    "GROUP BY", "1",      "-",      "(COUNT(*) AS ?c)",
      "@",       "^^",       "#",      "\n",       "EXISTS", "VALUES", "UNDEF",
      "LATERAL", "BIND(",
  };
  // A fixed seed gives every run the same mutations, so a failure reproduces.
  std::mt19937 random(20261214);
  ParseOptions options;
  options.base_iri = "http://example.org/base/";
  options.bound_variables = {"this", "x"};
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = corpus[random() % corpus.size()];
    // One to three edits per query. The emptiness guard stops once a deletion or truncation has
    // emptied the text, since random() % 0 would be undefined.
    for (int edit = 0, edits = 1 + random() % 3; edit < edits && !text.empty(); ++edit) {
      const std::size_t pos = random() % text.size();
      switch (random() % 4) {
        case 0:
          text.erase(pos, 1 + random() % 5);
          break;
        case 1:
          text.insert(pos, kPieces[random() % std::size(kPieces)]);
          break;
        case 2:
          // Any byte value, so invalid UTF-8 and control characters reach the lexer.
          text[pos] = static_cast<char>(random() % 256);
          break;
        default:
          text.resize(pos);
          break;
      }
    }
    const auto query = parse_query(text, options);
    if (!query) {
      // A rejected text must still explain itself with a non-empty message.
      EXPECT_FALSE(query.error().message.empty());
      continue;
    }
    ++parsed;
    // A copy must print the same as its source, and its scope must be computable on its own.
    const Query copy = *query;
    EXPECT_EQ(to_sse(copy), to_sse(*query));
    (void)in_scope_variables(copy.pattern);
  }
  // At least some mutants must still parse, or the copy and scope checks above would never have
  // run.
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace query
