#include "engine/value/datatype.hpp"

#include "rdf/vocabulary.hpp"
#include "rdf/xsd/datatype.hpp"
#include "rdf/xsd/lexical.hpp"

namespace engine::value {
DatatypeTest::DatatypeTest(std::string_view required)
    : required_(required),
      any_literal_(required == rdf::vocab::kRdfsLiteral || required == rdf::vocab::kRdfsDatatype),
      known_(rdf::xsd::from_iri(required)) {}

bool DatatypeTest::operator()(rdf::TermView term) const {
  if (!term.is_literal()) return false;
  if (any_literal_) return true;
  if (term.effective_datatype() != required_) return false;
  // Datatypes outside XSD, and XSD names without a lexical rule, take any lexical form as stored.
  return !known_ || rdf::xsd::is_valid(*known_, term.value);
}

bool datatype(rdf::TermView term, std::string_view required) {
  return DatatypeTest(required)(term);
}

std::optional<std::string_view> lexical(rdf::TermView term) {
  if (term.is_blank()) return std::nullopt;
  return term.value;
}

}  // namespace engine::value
