#pragma once

// Compiled shapes and validation runs from short Turtle and TriG texts, for the tests of the
// validation run, the report and rule expansion.

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/validation_run.hpp"
#include "graph_fixtures.hpp"

namespace engine::fixtures {

// The fixture prefixes as Turtle directives.
inline std::string prefix_block() {
  std::string text;
  for (const auto& [prefix, name_space] : kPrefixes) {
    text += "@prefix " + std::string(prefix) + " <" + std::string(name_space) + "> .\n";
  }
  return text;
}

// Compiles a Turtle shapes text (with the fixture prefixes) with advanced features on and the ex
// prefix known to the shapes side of the report text; a shapes graph that does not compile ends
// the test with its error.
inline CompiledShapes compiled_with_ex(std::string_view body,
                                       CompiledShapes::Namespaces namespaces = {
                                           {"ex", std::string(kEx)}}) {
  auto shapes = graph::parse(prefix_block() + std::string(body), rdf::Syntax::Turtle, std::nullopt);
  if (!shapes) throw std::runtime_error(shapes.error().display());
  auto result = CompiledShapes::compile_with_namespaces(std::move(*shapes), true, false,
                                                        std::move(namespaces));
  if (!result) throw std::runtime_error(result.error().display());
  return std::move(*result);
}

// Options a caller would pass by default: one rule pass, a generous depth, the ex namespace for
// data terms.
inline Options default_options() {
  MatchAllowance matching;
  Options options;
  options.max_rule_iterations = 1;
  options.max_validation_depth = 50;
  options.namespaces = {{"ex", std::string(kEx)}};
  return options;
}

inline ValidationOutcome validated(const CompiledShapes& shapes, rdf::Dataset& data,
                                   const Options& options = default_options()) {
  MatchAllowance matching;
  auto outcome = execute::validate(shapes, data, options, matching);
  if (!outcome) throw std::runtime_error(outcome.error().display());
  return std::move(*outcome);
}

// The objects of (subject, predicate) in the default graph.
inline std::vector<rdf::Term> objects_of(const rdf::Dataset& dataset, const rdf::Term& subject,
                                         const rdf::Term& predicate) {
  std::vector<rdf::Term> out;
  const auto s = dataset.find(subject);
  const auto p = dataset.find(predicate);
  if (!s || !p) return out;
  dataset.for_each({.s = *s, .p = *p, .g = rdf::kDefaultGraph},
                   [&](const rdf::QuadIds& q) { out.emplace_back(dataset.term(q.o)); });
  return out;
}

// The result nodes of a report: the objects of sh:result.
inline std::vector<rdf::Term> results_of(const rdf::Dataset& report) {
  std::vector<rdf::Term> out;
  const auto p = report.find(iri("sh:result"));
  if (!p) return out;
  report.for_each({.p = *p, .g = rdf::kDefaultGraph},
                  [&](const rdf::QuadIds& q) { out.emplace_back(report.term(q.o)); });
  return out;
}

// Every sh:resultMessage text of a report, as lexical forms.
inline std::multiset<std::string> messages_of(const rdf::Dataset& report) {
  std::multiset<std::string> out;
  const auto p = report.find(iri("sh:resultMessage"));
  if (!p) return out;
  report.for_each({.p = *p},
                  [&](const rdf::QuadIds& q) { out.insert(std::string(report.term(q.o).value)); });
  return out;
}

}  // namespace engine::fixtures
