/*
 * Holds a severity as a variant of the three SHACL severities or a custom IRI, defaulting to
 * Violation when default-constructed. from_iri builds one from IRI text and fails with a
 * StructuralModelError when the text is neither a SHACL severity nor a parsable IRI.
 */
#pragma once

#include <expected>
#include <string_view>
#include <variant>

#include "structural_model/error.hpp"
#include "structural_model/iri.hpp"

namespace shacl_structural_model {

struct Severity {
  struct Violation {
    friend bool operator==(const Violation&, const Violation&) = default;
  };
  struct Warning {
    friend bool operator==(const Warning&, const Warning&) = default;
  };
  struct Info {
    friend bool operator==(const Info&, const Info&) = default;
  };
  // Any other severity IRI, kept as it is.
  struct Custom {
    Iri iri;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  std::variant<Violation, Warning, Info, Custom> value = Violation{};

  static std::expected<Severity, StructuralModelError> from_iri(std::string_view text);

  friend bool operator==(const Severity&, const Severity&) = default;
};

}  // namespace shacl_structural_model
