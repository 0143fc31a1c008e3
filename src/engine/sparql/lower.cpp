// Lowering of SPARQL-based constraints and validators into checked, rewritten SELECT queries.
#include <variant>

#include "engine/sparql/constraint_query.hpp"
#include "engine/sparql/prefixes.hpp"
#include "engine/sparql/projection.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "query/parser.hpp"
#include "query/repeatable.hpp"
#include "rdf/term.hpp"
#include "rdf/try.hpp"

namespace engine::sparql {

namespace model = shacl_structural_model;

namespace {

// Simple literals count as xsd:string; language-tagged ones do not.
bool is_string_literal(const rdf::Term& text) {
  return text.is_literal() && text.language().empty() &&
         (text.datatype().empty() || text.datatype() == rdf::kXsdString);
}

std::vector<query::Variable> prebound_variables(const Bindings& bindings, bool is_ask) {
  // this, currentShape and shapesGraph are pre-bound for every query. The parameter variables
  // follow in binding order, and ?value is added only for ASK, which gets it per value node.
  std::vector<query::Variable> prebound{{"this"}, {"currentShape"}, {"shapesGraph"}};
  for (const auto& [variable, value] : bindings) prebound.push_back(variable);
  if (is_ask) prebound.push_back({"value"});
  return prebound;
}

Result<query::Query> parse(const rdf::Dataset& shapes, const model::SparqlQuery& text,
                           std::span<const query::Variable> prebound, NamespacePairs namespaces) {
  // The PREFIX block from the sh:prefixes resources goes in front of the text, so prefixed names
  // in the query resolve against those declarations.
  auto block = VB_TRY(prefixes(shapes, text.prefixes, namespaces));
  query::ParseOptions options;
  for (const query::Variable& variable : prebound) options.bound_variables.push_back(variable.name);
  auto parsed = query::parse_query(block + "\n" + text.text.value(), options);
  // Parse errors become invalid-shape errors carrying the parser's message.
  if (!parsed) return fail(Error::invalid("SPARQL parse error: " + parsed.error().message));
  return std::move(*parsed);
}

// The ASK pattern turned inside out: one empty solution when it has none, none otherwise.
query::Query ask_as_select(query::Query ask) {
  // The SELECT filters the empty BGP's single solution with NOT EXISTS over the ASK pattern. Only
  // the form, dataset and base IRI are taken from the ASK.
  query::Query select;
  select.form = query::QueryForm::Select;
  select.dataset = std::move(ask.dataset);
  select.base_iri = std::move(ask.base_iri);
  query::Expression exists{query::Exists{std::move(ask.pattern)}};
  select.pattern.value =
      query::Filter{query::make_operation(query::Operator::Not, std::move(exists)),
                    query::GraphPattern{query::Bgp{}}};
  return select;
}

// Checks the parsed query and rewrites it into the SELECT that evaluation runs.
Result<query::Query> checked_query(query::Query parsed, bool is_ask, ConstraintQuery& checker) {
  if (is_ask) {
    if (parsed.form != query::QueryForm::Ask) return fail(Error::invalid("sh:ask requires ASK"));
    ask_projection(parsed.pattern, checker.prebound());
    VB_TRY(checker.pattern(parsed.pattern));
    // The rewrite comes after checking, so the checker sees the ASK pattern as written rather than
    // inside the NOT EXISTS.
    parsed = ask_as_select(std::move(parsed));
  } else {
    if (parsed.form != query::QueryForm::Select) {
      return fail(Error::invalid("sh:select requires SELECT"));
    }
    VB_TRY(checker.pattern(parsed.pattern));
  }
  // This test runs after the ASK rewrite, which moves the ASK's dataset into the SELECT, so a FROM
  // clause is refused in both forms.
  if (parsed.dataset) return fail(Error::unsupported("SPARQL FROM dataset clauses"));
  // Every in-scope variable is projected, and missing pre-bound ones are appended so their run
  // values reach the solutions. For example, a pattern over ?this and ?x projects ?this ?x
  // ?currentShape ?shapesGraph.
  std::vector<query::Variable> projection = query::in_scope_variables(parsed.pattern);
  append_missing(projection, checker.prebound());
  // The new Project wraps the whole pattern, including any solution modifiers, and is what the
  // layout is built from.
  parsed.pattern.value = query::Project{std::move(parsed.pattern), std::move(projection)};
  return parsed;
}

}  // namespace

Result<SparqlConstraint> lower(const rdf::Dataset& shapes, model::SparqlConstraint constraint,
                               const Path* path, NamespacePairs namespaces) {
  // An sh:sparql constraint is lowered as a SELECT validator with no parameter bindings and no
  // component.
  model::SparqlValidator validator{
      std::move(constraint.node),
      model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Select{std::move(constraint.select)}},
      std::move(constraint.messages), std::move(constraint.result_annotations)};
  return lower_validator(shapes, std::move(validator), path, {}, constraint.deactivated,
                         std::nullopt, namespaces);
}

Result<SparqlConstraint> lower_validator(const rdf::Dataset& shapes,
                                         model::SparqlValidator validator, const Path* path,
                                         Bindings bindings, bool deactivated,
                                         std::optional<std::string> component,
                                         NamespacePairs namespaces) {
  // The alternative the validator holds decides ASK or SELECT, and both carry a SparqlQuery that
  // is checked the same way.
  const bool is_ask = std::holds_alternative<model::SparqlSelectOrAsk::Ask>(validator.query.value);
  const model::SparqlQuery& text =
      std::visit([](const auto& tagged) -> const model::SparqlQuery& { return tagged.query; },
                 validator.query.value);
  if (!is_string_literal(text.text))
    return fail(Error::invalid("sh:select requires an xsd:string"));
  // The checker's prebound list feeds both the parser's bound names and the projection additions,
  // which keeps the two in step.
  ConstraintQuery checker(prebound_variables(bindings, is_ask), path);
  auto parsed = VB_TRY(parse(shapes, text, checker.prebound(), namespaces));
  auto lowered = VB_TRY(checked_query(std::move(parsed), is_ask, checker));
  // Messages are checked after the query, so a query error is reported before a message error.
  // Evaluation relies on this check.
  for (const rdf::Term& message : validator.messages) {
    if (!message.is_literal()) return fail(Error::invalid("sh:message requires literals"));
  }
  // Both branches of checked_query leave a Project at the top, so this get finds one.
  const auto& projection = std::get<query::Project>(lowered.pattern.value).variables;
  SolutionLayout layout = SolutionLayout::of(projection);
  // Repeatability is decided once, on the lowered pattern.
  const bool repeatable = query::is_repeatable(lowered.pattern);
  return SparqlConstraint{std::move(validator.node),
                          NativeQuery(std::move(lowered)),
                          std::move(validator.messages),
                          std::move(component),
                          std::move(bindings),
                          deactivated,
                          checker.uses_shapes_graph(),
                          is_ask,
                          std::move(layout),
                          repeatable};
}

}  // namespace engine::sparql
