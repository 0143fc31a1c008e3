/*
 * Makes an Iri only from text that rdf::parse_iri accepts; on a parse failure, VB_TRY returns
 * early.
 */
#include "structural_model/iri.hpp"

#include "rdf/iri.hpp"
#include "rdf/try.hpp"

namespace shacl_structural_model {

std::expected<Iri, std::string> Iri::parse(std::string text) {
  VB_TRY(rdf::parse_iri(text));
  return Iri(std::move(text));
}

}  // namespace shacl_structural_model
