#include "structural_model/iri.hpp"

#include "rdf/iri.hpp"

namespace shacl_structural_model {

std::expected<Iri, std::string> Iri::parse(std::string text) {
  if (auto parsed = rdf::parse_iri(text); !parsed) return std::unexpected(parsed.error());
  return Iri(std::move(text));
}

}  // namespace shacl_structural_model
