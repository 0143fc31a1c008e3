#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "structural_model/error.hpp"

namespace shacl_structural_model {

// The six values of sh:nodeKind, one byte.
struct NodeKind {
  enum Value : std::uint8_t {
    Iri,
    BlankNode,
    Literal,
    BlankNodeOrIri,
    BlankNodeOrLiteral,
    IriOrLiteral,
  };

  Value value = Iri;

  static std::expected<NodeKind, StructuralModelError> from_iri(std::string_view text);
  // The local name of the node kind's IRI in the SHACL namespace, for example "BlankNodeOrIRI".
  std::string_view local_name() const;

  friend bool operator==(const NodeKind&, const NodeKind&) = default;
};

}  // namespace shacl_structural_model
