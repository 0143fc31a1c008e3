// Runs of one prepared query per focus node, as SPARQL-based constraints make them: the cost a
// run adds when it needs no extension function, when it redirects REGEX, and when SHACL
// functions are registered and called.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/functions/functions.hpp"
#include "engine/graph/parse.hpp"
#include "engine/sparql/native_query.hpp"
#include "query/parser.hpp"

namespace {

constexpr int kNodes = 10'000;

const rdf::Dataset& data() {
  static const rdf::Dataset dataset = [] {
    std::string text =
        "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
        "<http://e/label> a sh:SPARQLFunction ; sh:parameter [ sh:path <http://e/node> ] ;\n"
        "  sh:select \"SELECT ?l WHERE { $node <http://e/name> ?l }\" .\n";
    for (int i = 0; i < kNodes; ++i) {
      text += "<http://e/n" + std::to_string(i) + "> <http://e/name> \"name " + std::to_string(i) +
              "\" .\n";
    }
    return engine::graph::parse_dataset(text, rdf::Syntax::Turtle, std::nullopt).value();
  }();
  return dataset;
}

// The query is parsed once, and the functions are compiled from the data only when with_functions
// is set. Each iteration prepares a fresh run, binds ?this to the next node (cycling through
// kNodes), and drains every solution.
void run_per_node(benchmark::State& state, const char* text, bool with_functions) {
  const engine::NativeQuery query(query::parse_query(text).value());
  const engine::Functions functions =
      with_functions ? engine::Functions::compile(data(), {}).value() : engine::Functions();
  int node = 0;
  // One MatchAllowance is shared by all the runs of a benchmark.
  engine::MatchAllowance matching;
  for (auto _ : state) {
    engine::NativeBound run = query.prepare(functions, data(), matching);
    run.bind({"this"}, rdf::Term::iri("http://e/n" + std::to_string(node++ % kNodes)));
    // execute consumes the run. std::get throws bad_variant_access if the result is not a
    // Solutions.
    auto results = std::move(run).execute().value();
    auto& solutions = std::get<query::Solutions>(results);
    while (auto item = solutions.next()) benchmark::DoNotOptimize(item);
  }
}

void BM_Plain(benchmark::State& state) {
  run_per_node(state,
               "SELECT ?this ?l WHERE { ?this <http://e/name> ?l FILTER(STRSTARTS(?l, \"name\")) }",
               false);
}
void BM_PlainUnfiltered(benchmark::State& state) {
  run_per_node(state, "SELECT ?this ?l WHERE { ?this <http://e/name> ?l }", false);
}
void BM_Regex(benchmark::State& state) {
  run_per_node(
      state,
      "SELECT ?this ?l WHERE { ?this <http://e/name> ?l FILTER(REGEX(?l, \"^name \\\\d+$\")) }",
      false);
}
void BM_FunctionsRegisteredNotCalled(benchmark::State& state) {
  run_per_node(state, "SELECT ?this ?l WHERE { ?this <http://e/name> ?l }", true);
}
void BM_FunctionCalled(benchmark::State& state) {
  // The function declared in the data is called once for each focus node.
  run_per_node(state, "SELECT ?this ?l WHERE { BIND(<http://e/label>(?this) AS ?l) }", true);
}

BENCHMARK(BM_Plain);
BENCHMARK(BM_PlainUnfiltered);
BENCHMARK(BM_Regex);
BENCHMARK(BM_FunctionsRegisteredNotCalled);
BENCHMARK(BM_FunctionCalled);

}  // namespace
