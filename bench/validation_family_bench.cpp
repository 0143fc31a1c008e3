// Validation of the registry-like workload one family of constraints at a time, on one core, so
// that the cost of each kind of test shows on its own. Each family keeps the shapes graph whole
// (targets, paths, property shapes) but drops every constraint parameter of the other families;
// "targets" drops them all, which leaves focus-node selection and the walk over value nodes.
//
//   python3 bench/validation_workload.py /tmp/workload --triples 1000000 --formats nt
//   VB_WORKLOAD_DIR=/tmp/workload build/release/bench/validation_family_bench
//
// The counter "results" is the number of validation results; for "all" it must equal the core
// count in the workload's expected.json.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/validation_run.hpp"
#include "engine/graph/parse.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/vocabulary.hpp"

namespace {

struct Family {
  const char* name;
  std::vector<std::string_view> parameters;  // local names in the SHACL namespace
};

const std::vector<Family>& families() {
  static const std::vector<Family> all{
      {"targets", {}},
      {"datatype", {"datatype"}},
      {"count", {"minCount", "maxCount"}},
      {"pattern", {"pattern", "flags"}},
      {"in", {"in"}},
      {"class", {"class"}},
      {"nodeKind", {"nodeKind"}},
      {"range", {"minInclusive", "maxInclusive", "minExclusive", "maxExclusive"}},
      {"length", {"minLength", "maxLength"}},
      {"node", {"node"}},
      {"logical", {"or", "xone", "not", "and"}},
      {"qualified",
       {"qualifiedValueShape", "qualifiedMinCount", "qualifiedMaxCount",
        "qualifiedValueShapesDisjoint"}},
      {"closed", {"closed", "ignoredProperties"}},
      {"language", {"languageIn", "uniqueLang"}},
      {"pairs", {"equals", "disjoint", "lessThan", "lessThanOrEquals"}},
      {"hasValue", {"hasValue"}},
  };
  return all;
}

// Every parameter that some family owns: the ones a family run may drop.
rdf::HashSet<std::string> constraint_parameters() {
  rdf::HashSet<std::string> out;
  for (const Family& family : families()) {
    for (std::string_view name : family.parameters) {
      out.insert(std::string(rdf::vocab::kSh) + std::string(name));
    }
  }
  return out;
}

std::optional<std::string> workload_file(const char* name) {
  const char* dir = std::getenv("VB_WORKLOAD_DIR");
  if (dir == nullptr) return std::nullopt;
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const rdf::Dataset* data() {
  static const std::optional<rdf::Dataset> dataset = []() -> std::optional<rdf::Dataset> {
    const std::optional<std::string> text = workload_file("data.nt");
    if (!text) return std::nullopt;
    return engine::graph::parse_dataset(*text, rdf::Syntax::NTriples, std::nullopt).value();
  }();
  return dataset ? &*dataset : nullptr;
}

// The shapes graph with the parameters of every other family removed; all of them for "all".
std::optional<rdf::Dataset> shapes_of(const Family* family) {
  const std::optional<std::string> text = workload_file("shapes.ttl");
  if (!text) return std::nullopt;
  rdf::Dataset shapes =
      engine::graph::parse_dataset(*text, rdf::Syntax::Turtle, std::nullopt).value();
  if (family == nullptr) return shapes;
  rdf::HashSet<std::string> dropped = constraint_parameters();
  for (std::string_view kept : family->parameters) {
    dropped.erase(std::string(rdf::vocab::kSh) + std::string(kept));
  }
  rdf::Dataset kept;
  shapes.for_each({}, [&](const rdf::QuadIds& quad) {
    const rdf::QuadView view = shapes.quad(quad);
    if (!dropped.contains(std::string(view.predicate.value))) kept.insert(view);
  });
  return kept;
}

void validate_family(benchmark::State& state, const Family* family) {
  const rdf::Dataset* graph = data();
  std::optional<rdf::Dataset> shapes = shapes_of(family);
  if (graph == nullptr || !shapes) {
    state.SkipWithError("set VB_WORKLOAD_DIR to a folder from bench/validation_workload.py");
    return;
  }
  auto compiled =
      engine::CompiledShapes::compile_with_namespaces(std::move(*shapes), false, false, {});
  if (!compiled) {
    state.SkipWithError(compiled.error().display().c_str());
    return;
  }
  engine::Options options;
  options.max_validation_depth = 50;
  options.max_rule_iterations = 100;
  rdf::Dataset working = *graph;
  std::size_t results = 0;
  for (auto _ : state) {
    engine::MatchAllowance matching;
    auto outcome = engine::execute::validate(*compiled, working, options, matching);
    if (!outcome) {
      state.SkipWithError(outcome.error().display().c_str());
      return;
    }
    // The header line "Results (N):" counts the top-level results.
    const std::size_t at = outcome->text.find("Results (");
    results = at == std::string::npos ? 0 : std::stoul(outcome->text.substr(at + 9));
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["results"] = static_cast<double>(results);
  state.counters["triples"] = static_cast<double>(graph->size());
}

const bool registered = [] {
  for (const Family& family : families()) {
    benchmark::RegisterBenchmark((std::string("Validate/") + family.name).c_str(), validate_family,
                                 &family)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::RegisterBenchmark("Validate/all", validate_family, nullptr)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  return true;
}();

}  // namespace
