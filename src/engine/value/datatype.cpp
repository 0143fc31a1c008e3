#include "engine/value/datatype.hpp"

#include "rdf/vocabulary.hpp"
#include "rdf/xsd/datatype.hpp"
#include "rdf/xsd/lexical.hpp"

namespace engine::value {
bool datatype(rdf::TermView term, std::string_view required) {
  if (!term.is_literal()) return false;
  if (required == rdf::vocab::kRdfsLiteral || required == rdf::vocab::kRdfsDatatype) return true;
  if (term.effective_datatype() != required) return false;
  // Datatypes outside XSD, and XSD names without a lexical rule, take any lexical form as stored.
  auto known = rdf::xsd::from_iri(required);
  return !known || rdf::xsd::is_valid(*known, term.value);
}

std::optional<std::string_view> lexical(rdf::TermView term) {
  if (term.is_blank()) return std::nullopt;
  return term.value;
}

}  // namespace engine::value
