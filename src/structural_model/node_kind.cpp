/*
 * Maps sh:nodeKind IRIs to NodeKind values and back through one table of SHACL local names.
 */
#include "structural_model/node_kind.hpp"

#include <array>
#include <string>
#include <utility>

#include "rdf/vocabulary.hpp"

namespace shacl_structural_model {

namespace {

// Indexed by the enum's numeric value in local_name, so entries must stay in enum order:
// NodeKind::BlankNodeOrIri, value 3, reads entry 3, "BlankNodeOrIRI".
constexpr std::array<std::pair<std::string_view, NodeKind::Value>, 6> kLocalNames{{
    {"IRI", NodeKind::Iri},
    {"BlankNode", NodeKind::BlankNode},
    {"Literal", NodeKind::Literal},
    {"BlankNodeOrIRI", NodeKind::BlankNodeOrIri},
    {"BlankNodeOrLiteral", NodeKind::BlankNodeOrLiteral},
    {"IRIOrLiteral", NodeKind::IriOrLiteral},
}};

}  // namespace

std::expected<NodeKind, StructuralModelError> NodeKind::from_iri(std::string_view text) {
  // Text outside the SHACL namespace, or with an unlisted local name, becomes UnknownNodeKind
  // holding the full text; matching is case-sensitive, so a local name "Iri" fails.
  if (text.starts_with(rdf::vocab::kSh)) {
    std::string_view local = text.substr(rdf::vocab::kSh.size());
    for (const auto& [name, value] : kLocalNames) {
      if (local == name) return NodeKind{value};
    }
  }
  return std::unexpected(
      StructuralModelError{StructuralModelError::UnknownNodeKind{std::string(text)}});
}

std::string_view NodeKind::local_name() const {
  return kLocalNames[value].first;
}

}  // namespace shacl_structural_model
