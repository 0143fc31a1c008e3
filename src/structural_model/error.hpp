#pragma once

#include <string>
#include <variant>

namespace shacl_structural_model {

// The failures of the two classifiers; each keeps the offending text as it was given.
struct StructuralModelError {
  struct UnknownNodeKind {
    std::string text;
  };
  struct InvalidSeverity {
    std::string text;
  };

  std::variant<UnknownNodeKind, InvalidSeverity> value;

  std::string display() const;
};

}  // namespace shacl_structural_model
