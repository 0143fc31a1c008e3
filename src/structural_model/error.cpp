/*
 * Renders a StructuralModelError as text: the unknown node kind message, or otherwise the invalid
 * severity message, each followed by the offending text.
 */
#include "structural_model/error.hpp"

namespace shacl_structural_model {

std::string StructuralModelError::display() const {
  if (const auto* kind = std::get_if<UnknownNodeKind>(&value)) {
    return "unknown SHACL node kind IRI: " + kind->text;
  }
  return "invalid SHACL severity IRI: " + std::get<InvalidSeverity>(value).text;
}

}  // namespace shacl_structural_model
