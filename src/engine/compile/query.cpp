/*
 * Turns an SPARQL query literal into a parsed query: a prefix block built from the shapes graph is
 * put before the literal's text, the whole is parsed, and its form is checked against the kind the
 * caller expects. A SELECT must already have ?this in scope; a CONSTRUCT is wrapped in a
 * projection that always includes ?this.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/target.hpp"
#include "engine/sparql/prefixes.hpp"
#include "query/parser.hpp"
#include "rdf/term.hpp"
#include "rdf/try.hpp"

namespace engine::compile {

namespace {

const query::Variable kThis{"this"};

Result<std::string> query_text(const rdf::Dataset& shapes,
                               const shacl_structural_model::SparqlQuery& text,
                               sparql::NamespacePairs namespaces) {
  const rdf::TermView literal = text.text.view();
  if (!literal.is_literal()) return fail(Error::invalid("SPARQL query must be a string literal"));
  // A literal of any other datatype is rejected before prefixes are gathered or the text parsed.
  if (literal.effective_datatype() != rdf::kXsdString) {
    return fail(Error::invalid("SPARQL query must be an xsd:string"));
  }
  std::string block = VB_TRY(sparql::prefixes(shapes, text.prefixes, namespaces));
  // The newline keeps the last prefix declaration apart from the first token of the query.
  block.append("\n").append(literal.value);
  return block;
}

Error wrong_form(std::string_view expected) {
  return Error::invalid("SPARQL query must be " + std::string(expected));
}

bool contains_this(const std::vector<query::Variable>& variables) {
  return std::ranges::find(variables, kThis) != variables.end();
}

// The focus node is bound to ?this when the rule runs; projecting it from the pattern gives the
// binding a variable to land on even when the pattern never mentions it.
void project_this(query::Query& parsed) {
  std::vector<query::Variable> projected = query::in_scope_variables(parsed.pattern);
  // ?this is appended last only when absent; e.g. a pattern with ?x in scope is projected as (?x
  // ?this).
  if (!contains_this(projected)) projected.push_back(kThis);
  // The old pattern is moved inside the new Project, which then replaces it, so the projection
  // wraps the whole original pattern.
  parsed.pattern.value = query::Project{std::move(parsed.pattern), std::move(projected)};
}

Result<void> fit_to_kind(query::Query& parsed, QueryKind kind) {
  if (kind == QueryKind::Select) {
    if (parsed.form != query::QueryForm::Select) return fail(wrong_form("SELECT"));
    // For SELECT the check looks at the variables in scope in the pattern; no projection is added.
    if (!contains_this(query::in_scope_variables(parsed.pattern))) {
      return fail(Error::invalid("SPARQL target must project ?this"));
    }
    return {};
  }
  // Every kind other than Select is held to CONSTRUCT.
  if (parsed.form != query::QueryForm::Construct) return fail(wrong_form("CONSTRUCT"));
  project_this(parsed);
  return {};
}

}  // namespace

Result<query::Query> parse_query(const rdf::Dataset& shapes,
                                 const shacl_structural_model::SparqlQuery& text, QueryKind kind,
                                 sparql::NamespacePairs namespaces) {
  const std::string full_text = VB_TRY(query_text(shapes, text, namespaces));
  auto parsed = query::parse_query(full_text);
  if (!parsed) return fail(Error::invalid("SPARQL parse error: " + parsed.error().message));
  // The form is checked after parsing, so a syntax error is reported before a wrong query form.
  VB_TRY(fit_to_kind(*parsed, kind));
  return std::move(*parsed);
}

Result<NativeQuery> query(const rdf::Dataset& shapes,
                          const shacl_structural_model::SparqlQuery& text, QueryKind kind,
                          sparql::NamespacePairs namespaces) {
  return NativeQuery(VB_TRY(parse_query(shapes, text, kind, namespaces)));
}

}  // namespace engine::compile
