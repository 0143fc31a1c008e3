#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "rdf/term.hpp"

namespace engine::structural {

// Whether the rdf:type values of a node, as read, include the class IRI.
inline bool has_type(const std::vector<rdf::Term>& types, std::string_view class_iri) {
  return std::ranges::any_of(
      types, [&](const rdf::Term& type) { return type.is_iri() && type.value() == class_iri; });
}

}  // namespace engine::structural
