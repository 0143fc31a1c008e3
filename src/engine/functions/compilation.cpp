// Compilation of the sh:SPARQLFunction declarations of a shapes graph.
#include <optional>

#include "engine/functions/functions.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/sparql/prefixes.hpp"
#include "engine/structural/sparql_declarations.hpp"
#include "engine/structural/value_checks.hpp"
#include "query/parser.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

using Namespaces = std::span<const std::pair<std::string, std::string>>;

// The literal holding the query text, together with the form its predicate declared, which is
// later compared with the form the parser finds.
struct Declared {
  rdf::Term text;
  query::QueryForm form;
};

// Exactly one of sh:select and sh:ask, as a literal.
Result<Declared> declared_query(const rdf::Dataset& graph, const rdf::Term& node) {
  auto select = VB_TRY(graph::one(graph, node, "select"));
  auto ask = VB_TRY(graph::one(graph, node, "ask"));
  // Binds to whichever of the two is present. When both or neither are present, the first test of
  // the condition below fails before `text` is dereferenced.
  std::optional<rdf::Term>& text = select ? select : ask;
  if (select.has_value() == ask.has_value() || !text->is_literal()) {
    return fail(Error::invalid("Function " + rdf::to_ntriples(node) +
                               " requires exactly one sh:select or sh:ask"));
  }
  // For example, a node with only sh:ask holding a literal yields that literal with the Ask form.
  return Declared{std::move(*text), select ? query::QueryForm::Select : query::QueryForm::Ask};
}

Result<query::Query> parsed_query(const rdf::Dataset& graph, const rdf::Term& node,
                                  const Declared& declared, Namespaces namespaces) {
  // The prefix block, built from the node's declarations together with the given namespaces, is
  // put on its own line ahead of the query text.
  auto read = structural::query(graph, node, declared.text);
  auto block = VB_TRY(sparql::prefixes(graph, std::move(read.prefixes), namespaces));
  auto parsed = query::parse_query(block + "\n" + read.text.value());
  if (!parsed)
    return fail(Error::invalid("SPARQL function parse error: " + parsed.error().message));
  // Catches a mismatch such as sh:select whose text parses as an ASK query.
  if (parsed->form != declared.form) {
    return fail(Error::invalid("Function " + rdf::to_ntriples(node) +
                               " query kind does not match its SHACL declaration"));
  }
  return std::move(*parsed);
}

// The first variable the query selects, decided before the parameters join the projection.
Result<std::optional<query::Variable>> result_variable(const query::Query& parsed,
                                                       const rdf::Term& node) {
  // An ASK function has no result variable; this is not an error.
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
  auto declared = VB_TRY(declared_query(graph, node));
  auto read = VB_TRY(functions::read_parameters(graph, node));
  auto parameters = VB_TRY(functions::lower_parameters(std::move(read)));
  auto parsed = VB_TRY(parsed_query(graph, node, declared, namespaces));
  auto result = VB_TRY(result_variable(parsed, node));
  // The parameter variables, in parameter order, are handed to project_bindings only after the
  // result variable has been fixed.
  std::vector<query::Variable> variables;
  for (const functions::Parameter& parameter : parameters) variables.push_back(parameter.variable);
  functions::project_bindings(parsed, variables);
  return Function{NativeQuery(std::move(parsed)), std::move(parameters), std::move(result)};
}

}  // namespace

// Every subject typed sh:SPARQLFunction must be an IRI and must compile. The first failure aborts
// the whole compilation. The map ends up shared and const, so copies of the returned Functions all
// read the same entries.
Result<Functions> Functions::compile(const rdf::Dataset& graph, Namespaces namespaces) {
  Map compiled;
  const rdf::Term function_class = rdf::Term::iri(graph::iri(rdf::vocab::kSh, "SPARQLFunction"));
  for (const rdf::Term& node : graph::subjects(graph, rdf::vocab::kRdfType, function_class)) {
    auto iri = VB_TRY(structural::iri_value(node, "SHACL function"));
    auto function = VB_TRY(compile_function(graph, node, namespaces));
    compiled.insert_or_assign(iri.str(), std::move(function));
  }
  return Functions(std::make_shared<const Map>(std::move(compiled)));
}

}  // namespace engine
