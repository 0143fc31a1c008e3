// Parsing SPARQL into the algebra, and copying a parsed query, which is what preparing a query
// and substituting terms for its variables cost.
#include <benchmark/benchmark.h>

#include <string>

#include "query/parser.hpp"

namespace {

// A typical SPARQL-based constraint: prefixes, a path, OPTIONAL, FILTER NOT EXISTS, aggregates.
constexpr std::string_view kConstraint = R"(
PREFIX sh: <http://www.w3.org/ns/shacl#>
PREFIX rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#>
PREFIX ex: <http://example.org/ns#>
SELECT $this ?value (COUNT(DISTINCT ?other) AS ?count)
WHERE {
  $this ex:knows/ex:name ?value .
  OPTIONAL { ?value ex:alias ?alias FILTER(LANG(?alias) = "en") }
  FILTER NOT EXISTS { $this a/rdf:type* ex:Retired }
  ?other ex:name ?value .
  FILTER (?other != $this && (STRLEN(STR(?value)) > 3 || REGEX(?value, "^[A-Z]", "i")))
}
GROUP BY $this ?value
HAVING (COUNT(DISTINCT ?other) > 1)
ORDER BY DESC(?count)
LIMIT 100
)";

std::string large_query(int triples) {
  std::string text = "PREFIX ex: <http://example.org/ns#>\nSELECT * WHERE {\n";
  for (int i = 0; i < triples; ++i) {
    const std::string n = std::to_string(i);
    text += "  ?s" + n + " ex:p" + n + " ?o" + n + " . FILTER(?o" + n + " > " + n + ")\n";
  }
  return text + "}";
}

void BM_ParseConstraint(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = query::parse_query(kConstraint);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(state.iterations() * kConstraint.size());
}
BENCHMARK(BM_ParseConstraint);

// One basic graph pattern of many triple patterns.
std::string wide_bgp(int triples) {
  std::string text = "SELECT * WHERE {\n";
  for (int i = 0; i < triples; ++i) {
    const std::string n = std::to_string(i);
    text += "?s" + n + " <http://example.org/p" + n + "> ?o" + n + " .\n";
  }
  return text + "}";
}

// Many filters, each an expression nested `depth` brackets deep: the parser's recursion at its
// full height, level after level.
std::string nested_filters(int filters, int depth) {
  std::string text = "SELECT * WHERE {\n  ?x ?p ?o .\n";
  for (int f = 0; f < filters; ++f) {
    text += "  FILTER(";
    for (int d = 0; d < depth; ++d) text += "(?x + ";
    text += "1";
    text.append(depth, ')');
    text += " > 0)\n";
  }
  return text + "}";
}

void parse_repeatedly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto parsed = query::parse_query(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ParseLargeQuery(benchmark::State& state) {
  parse_repeatedly(state, large_query(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseLargeQuery)->Arg(100)->Arg(200);

void BM_ParseWideBgp(benchmark::State& state) {
  parse_repeatedly(state, wide_bgp(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseWideBgp)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ParseNestedFilters(benchmark::State& state) {
  parse_repeatedly(
      state, nested_filters(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_ParseNestedFilters)->Args({500, 200})->Unit(benchmark::kMillisecond);

void BM_CopyParsedConstraint(benchmark::State& state) {
  const auto parsed = query::parse_query(kConstraint);
  for (auto _ : state) {
    query::Query copy = *parsed;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyParsedConstraint);

}  // namespace
