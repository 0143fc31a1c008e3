/*
 * Gives a literal's RDF datatype: rdf:langString when tagged, otherwise xsd:string by default.
 */
#include "rdf/term.hpp"

namespace rdf {

std::string_view TermView::effective_datatype() const {
  if (kind != TermKind::Literal) return {};
  if (!language.empty()) return kRdfLangString;
  if (datatype.empty()) return kXsdString;
  return datatype;
}

}  // namespace rdf
