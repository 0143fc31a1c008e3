/*
 * Turns terms from a shapes graph into checked strings and IRIs, with the label folded into each
 * error message. iri_value builds on named by also parsing the text, and named_iri turns an IRI
 * back into a term.
 */
#include "engine/structural/value_checks.hpp"
#include "rdf/try.hpp"

namespace engine::constraints {

Result<std::string> named(rdf::TermView term, std::string_view label) {
  if (!term.is_iri()) return fail(Error::invalid(std::string(label) + " requires an IRI"));
  return std::string(term.value);
}

Result<std::string> string(rdf::TermView term, std::string_view label) {
  // A simple literal such as "a" counts as xsd:string and passes. A language-tagged or integer
  // literal fails.
  if (term.effective_datatype() != rdf::kXsdString) {
    return fail(Error::invalid("sh:" + std::string(label) + " requires an xsd:string"));
  }
  return std::string(term.value);
}

}  // namespace engine::constraints

namespace engine::structural {

Result<shacl_structural_model::Iri> iri_value(rdf::Term term, std::string_view label) {
  auto text = VB_TRY(constraints::named(term, label));
  auto iri = shacl_structural_model::Iri::parse(std::move(text));
  // The parser's own message follows the label, so the error says both what was read and why it
  // failed.
  if (!iri) return fail(Error::invalid(std::string(label) + ": " + iri.error()));
  return std::move(*iri);
}

rdf::Term named_iri(const shacl_structural_model::Iri& iri) {
  return rdf::Term::iri(iri.str());
}

}  // namespace engine::structural
