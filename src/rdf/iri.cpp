#include "rdf/iri.hpp"

namespace rdf {

std::expected<IriParts, std::string> parse_iri_reference(std::string_view text) {
  return std::unexpected(std::string("IRI parsing is not written yet"));
}

std::expected<IriParts, std::string> parse_iri(std::string_view text) {
  return parse_iri_reference(text);
}

std::string resolve_iri(std::string_view base, std::string_view reference) {
  return std::string(reference);
}

}  // namespace rdf
