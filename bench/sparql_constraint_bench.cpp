// One evaluation of a lowered SPARQL-based constraint per focus node, as validation runs them:
// a SELECT constraint with a message template, an ASK validator per value node, and a constraint
// that reads the shapes graph from the run's shared copy of the data. The last benchmark measures
// what building that copy costs, once per run.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/functions/functions.hpp"
#include "engine/graph/parse.hpp"
#include "engine/sparql/sparql_constraint.hpp"

namespace {

namespace model = shacl_structural_model;

// Focus nodes n0 to n9999; node i has age i % 120, so ages run from 0 to 119.
constexpr int kNodes = 10'000;

const rdf::Dataset& data() {
  // Built on the first call and shared by every benchmark, so parsing the 20000 triples stays out
  // of all timings.
  static const rdf::Dataset dataset = [] {
    std::string text;
    for (int i = 0; i < kNodes; ++i) {
      const std::string node = "<http://e/n" + std::to_string(i) + ">";
      text += node + " <http://e/age> " + std::to_string(i % 120) + " .\n";
      text += node + " <http://e/name> \"name " + std::to_string(i) + "\" .\n";
    }
    return engine::graph::parse_dataset(text, rdf::Syntax::Turtle, std::nullopt).value();
  }();
  return dataset;
}

const rdf::Dataset& shapes() {
  // One triple; BM_ReadsShapesGraph reads its limit of 100 through GRAPH $shapesGraph, which makes
  // its filter age > 50.
  static const rdf::Dataset dataset =
      engine::graph::parse_dataset("<http://e/S> <http://e/limit> 100 .\n", rdf::Syntax::Turtle,
                                   std::nullopt)
          .value();
  return dataset;
}

engine::sparql::SparqlConstraint lowered(const char* text, bool ask) {
  model::SparqlQuery query{rdf::Term::literal(text), {}};
  model::SparqlSelectOrAsk tagged =
      ask ? model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Ask{std::move(query)}}
          : model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Select{std::move(query)}};
  std::vector<rdf::Term> messages{rdf::Term::literal("{$this} is {?value} years old")};
  // $max is pre-bound to 100, the bound the ASK validator compares $value against; the final
  // .value() assumes lowering succeeds.
  engine::sparql::Bindings bindings{
      {{"max"}, rdf::Term::typed("100", "http://www.w3.org/2001/XMLSchema#integer")}};
  return engine::sparql::lower_validator(
             shapes(), {rdf::Term::iri("http://e/V"), std::move(tagged), std::move(messages), {}},
             nullptr, std::move(bindings), false, std::nullopt, {})
      .value();
}

void evaluate_per_node(benchmark::State& state, const char* text, bool ask) {
  // Everything up to the loop is set up once: the lowered constraint, the functions and the shared
  // data-with-shapes copy that run points at.
  const engine::sparql::SparqlConstraint constraint = lowered(text, ask);
  const engine::Functions functions;
  engine::graph::ShapesBlankNodes blank_nodes(shapes());
  const engine::sparql::DataWithShapes with_shapes =
      engine::sparql::with_shapes_graph(data(), shapes(), blank_nodes);
  engine::MatchAllowance matching;
  const engine::sparql::SparqlRunData run{data(), &with_shapes.dataset, with_shapes.shapes_graph,
                                          functions, matching};
  const rdf::Term shape = rdf::Term::iri("http://e/S");
  const rdf::Term value = rdf::Term::typed("130", "http://www.w3.org/2001/XMLSchema#integer");
  int node = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    // Focus nodes cycle n0, n1, up to n9999 and then wrap, so each iteration evaluates exactly one
    // node.
    const rdf::Term focus = rdf::Term::iri("http://e/n" + std::to_string(node++ % kNodes));
    // Only the ASK case passes a value node, the integer 130; the SELECT queries take their values
    // from the data themselves.
    auto result = constraint.evaluate(run, shape, focus, {},
                                      ask ? std::optional<rdf::TermView>(value) : std::nullopt);
    rows += result.value().size();
  }
  // kAvgIterations reports rows per evaluation; for BM_SelectWithMessage, 59 of every 120 nodes
  // have an age above 60.
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void BM_SelectWithMessage(benchmark::State& state) {
  evaluate_per_node(
      state, "SELECT $this ?value { $this <http://e/age> ?value FILTER(?value > 60) }", false);
}
void BM_AskPerValueNode(benchmark::State& state) {
  evaluate_per_node(state, "ASK { FILTER($value <= $max) }", true);
}
void BM_ReadsShapesGraph(benchmark::State& state) {
  evaluate_per_node(
      state,
      "SELECT $this ?value { GRAPH $shapesGraph { $currentShape <http://e/limit> ?l } "
      "$this <http://e/age> ?value FILTER(?value > ?l - 50) }",
      false);
}
void BM_BuildDataWithShapesOncePerRun(benchmark::State& state) {
  // A fresh ShapesBlankNodes each iteration, so the timed cost covers the whole setup that
  // evaluate_per_node does once before its loop.
  for (auto _ : state) {
    engine::graph::ShapesBlankNodes blank_nodes(shapes());
    benchmark::DoNotOptimize(engine::sparql::with_shapes_graph(data(), shapes(), blank_nodes));
  }
}

BENCHMARK(BM_SelectWithMessage);
BENCHMARK(BM_AskPerValueNode);
BENCHMARK(BM_ReadsShapesGraph);
BENCHMARK(BM_BuildDataWithShapesOncePerRun);

}  // namespace
