/*
 * Classifies a sh:severity IRI: the three SHACL severities by exact match, any other text that
 * parses as an IRI as Custom, and unparsable text as InvalidSeverity.
 */
#include "structural_model/severity.hpp"

#include <string>

#include "rdf/vocabulary.hpp"

namespace shacl_structural_model {

namespace {

bool is_shacl(std::string_view text, std::string_view local) {
  // The length check makes prefix plus suffix an exact match, so sh:Violation with extra
  // characters is not Violation.
  return text.size() == rdf::vocab::kSh.size() + local.size() &&
         text.starts_with(rdf::vocab::kSh) && text.ends_with(local);
}

}  // namespace

std::expected<Severity, StructuralModelError> Severity::from_iri(std::string_view text) {
  if (is_shacl(text, "Violation")) return Severity{Violation{}};
  if (is_shacl(text, "Warning")) return Severity{Warning{}};
  if (is_shacl(text, "Info")) return Severity{Info{}};
  auto iri = Iri::parse(std::string(text));
  if (!iri) {
    return std::unexpected(
        StructuralModelError{StructuralModelError::InvalidSeverity{std::string(text)}});
  }
  return Severity{Custom{std::move(*iri)}};
}

}  // namespace shacl_structural_model
