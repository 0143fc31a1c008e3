// Compiles the input as a Turtle shapes graph, once as SHACL Core and once with the advanced
// features, and validates a data graph with each compilation. Built twice: with a fixed data
// graph, and with VB_FUZZ_DATA, where the input carries the data too (shapes, a NUL byte, then
// the data as TriG, so that named graphs reach the union view).
// Whatever compiles must validate to an outcome or the engine's error, and an outcome must be
// consistent: it conforms exactly when its report holds no result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/validation_run.hpp"
#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "rdf/syntax.hpp"
#include "rdf/vocabulary.hpp"

namespace {

constexpr std::string_view kBase = "http://example.org/base/";

// A little of everything the seeds' shapes ask about: a class hierarchy, literals of several
// datatypes and languages, blank nodes, a list, a cycle, and a named graph.
constexpr std::string_view kFixedData = R"(
@prefix ex: <http://example.org/> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix voc: <http://example.org/registry/voc#> .
ex:Student rdfs:subClassOf ex:Person .
ex:a a ex:Person ; ex:p 1, 2, "x", ex:b ; ex:q "3"^^xsd:decimal ; ex:name "Ann"@en, "Anne"@fr ;
  ex:knows ex:b, _:c ; ex:age 42 ; ex:born "2000-01-01"^^xsd:date ; ex:list (1 ex:b "z") .
ex:b a ex:Student ; ex:p ex:a ; ex:q -1.5e0 ; ex:name "B" ; ex:knows ex:a ; ex:age "old" .
_:c a ex:Person, ex:Thing ; ex:p _:c ; ex:value true ; ex:name ""@en, ""@en-GB .
ex:d ex:p "1"^^xsd:integer ; ex:q "not a number"^^xsd:integer ; ex:code "AB-12" .
ex:g { ex:e a ex:Person ; ex:p ex:d ; ex:label "in a named graph" . }
voc:Company rdfs:subClassOf voc:Organisation .
<http://example.org/registry/id/company/0> a voc:Company ; voc:name "Organisation 0" ;
  voc:orgId "ORG-000000" ; voc:status "active" ; voc:address _:a ;
  voc:recordCreated "2010-01-10"^^xsd:date ; voc:recordModified "2020-01-20"^^xsd:date .
_:a voc:street "Main Street 0" ; voc:postcode "10000" ; voc:country "DE" .
)";

// The settings of the Python method's usual call, with a depth limit low enough that recursive
// shapes end quickly.
engine::Options fuzz_options() {
  engine::Options options;
  options.namespaces = {{"ex", "http://example.org/"}};
  options.max_rule_iterations = 4;
  options.max_validation_depth = 24;
  options.iterate_rules = true;
  return options;
}

void check_outcome(const engine::ValidationOutcome& outcome) {
  const rdf::Term result_predicate = rdf::Term::iri(std::string(rdf::vocab::kSh) + "result");
  const auto result = outcome.report.find(result_predicate.view());
  const bool has_results = result && outcome.report.count({.p = *result}) > 0;
  if (outcome.conforms == has_results) __builtin_trap();
  if (!engine::graph::serialize(outcome.report)) __builtin_trap();
}

void compile_and_validate(const rdf::Dataset& shapes, const rdf::Dataset& data, bool advanced) {
  auto compiled =
      engine::CompiledShapes::compile_with_namespaces(shapes, advanced, /*numeric_booleans=*/
                                                      advanced, {{"ex", "http://example.org/"}});
  if (!compiled) return;
  rdf::Dataset working = data;
  engine::MatchAllowance matching;
  auto outcome = engine::execute::validate(*compiled, working, fuzz_options(), matching);
  if (outcome) check_outcome(*outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
#ifdef VB_FUZZ_DATA
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view shapes_text = input.substr(0, split);
  auto data = engine::graph::parse_dataset(input.substr(split + 1), rdf::Syntax::TriG, kBase);
  if (!data) return 0;
#else
  const std::string_view shapes_text = input;
  static const auto data = engine::graph::parse_dataset(kFixedData, rdf::Syntax::TriG, kBase);
  if (!data) __builtin_trap();
#endif
  auto shapes = engine::graph::parse(shapes_text, rdf::Syntax::Turtle, kBase);
  if (!shapes) return 0;
  compile_and_validate(*shapes, *data, false);
  compile_and_validate(*shapes, *data, true);
  return 0;
}
