// Compilation of the sh:SPARQLFunction declarations of a shapes graph.
#include <optional>

#include "engine/functions/functions.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/sparql/prefixes.hpp"
#include "engine/structural/sparql_declarations.hpp"
#include "engine/structural/value_checks.hpp"
#include "query/parser.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

using Namespaces = std::span<const std::pair<std::string, std::string>>;

struct Declared {
  rdf::Term text;
  query::QueryForm form;
};

// Exactly one of sh:select and sh:ask, as a literal.
Result<Declared> declared_query(const rdf::Dataset& graph, const rdf::Term& node) {
  auto select = graph::one(graph, node, "select");
  if (!select) return fail(std::move(select.error()));
  auto ask = graph::one(graph, node, "ask");
  if (!ask) return fail(std::move(ask.error()));
  std::optional<rdf::Term>& text = *select ? *select : *ask;
  if (select->has_value() == ask->has_value() || !text->is_literal()) {
    return fail(Error::invalid("Function " + rdf::to_ntriples(node) +
                               " requires exactly one sh:select or sh:ask"));
  }
  return Declared{std::move(*text), *select ? query::QueryForm::Select : query::QueryForm::Ask};
}

Result<query::Query> parsed_query(const rdf::Dataset& graph, const rdf::Term& node,
                                  const Declared& declared, Namespaces namespaces) {
  auto read = structural::query(graph, node, declared.text);
  auto block = sparql::prefixes(graph, std::move(read.prefixes), namespaces);
  if (!block) return fail(std::move(block.error()));
  auto parsed = query::parse_query(*block + "\n" + read.text.value());
  if (!parsed)
    return fail(Error::invalid("SPARQL function parse error: " + parsed.error().message));
  if (parsed->form != declared.form) {
    return fail(Error::invalid("Function " + rdf::to_ntriples(node) +
                               " query kind does not match its SHACL declaration"));
  }
  return std::move(*parsed);
}

// The first variable the query selects, decided before the parameters join the projection.
Result<std::optional<query::Variable>> result_variable(const query::Query& parsed,
                                                       const rdf::Term& node) {
  if (parsed.form != query::QueryForm::Select) return std::nullopt;
  std::vector<query::Variable> selected = query::in_scope_variables(parsed.pattern);
  if (selected.empty()) {
    return fail(
        Error::invalid("Function " + rdf::to_ntriples(node) + " must select a result variable"));
  }
  return std::move(selected.front());
}

Result<Function> compile_function(const rdf::Dataset& graph, const rdf::Term& node,
                                  Namespaces namespaces) {
  auto declared = declared_query(graph, node);
  if (!declared) return fail(std::move(declared.error()));
  auto read = functions::read_parameters(graph, node);
  if (!read) return fail(std::move(read.error()));
  auto parameters = functions::lower_parameters(std::move(*read));
  if (!parameters) return fail(std::move(parameters.error()));
  auto parsed = parsed_query(graph, node, *declared, namespaces);
  if (!parsed) return fail(std::move(parsed.error()));
  auto result = result_variable(*parsed, node);
  if (!result) return fail(std::move(result.error()));
  std::vector<query::Variable> variables;
  for (const functions::Parameter& parameter : *parameters) variables.push_back(parameter.variable);
  functions::project_bindings(*parsed, variables);
  return Function{NativeQuery(std::move(*parsed)), std::move(*parameters), std::move(*result)};
}

}  // namespace

Result<Functions> Functions::compile(const rdf::Dataset& graph, Namespaces namespaces) {
  Map compiled;
  const rdf::Term function_class = rdf::Term::iri(graph::iri(rdf::vocab::kSh, "SPARQLFunction"));
  for (const rdf::Term& node : graph::subjects(graph, rdf::vocab::kRdfType, function_class)) {
    auto iri = structural::iri_value(node, "SHACL function");
    if (!iri) return fail(std::move(iri.error()));
    auto function = compile_function(graph, node, namespaces);
    if (!function) return fail(std::move(function.error()));
    compiled.insert_or_assign(iri->str(), std::move(*function));
  }
  return Functions(std::make_shared<const Map>(std::move(compiled)));
}

}  // namespace engine
