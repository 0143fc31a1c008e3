#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/term.hpp"
#include "rdf/xsd/integer.hpp"

namespace engine::constraints {

// An integer constraint parameter (count, length, qualified count): the literal as written, kept
// for display, and its exact value.
struct IntegerParameter {
  rdf::Term literal;
  rdf::xsd::Integer value;

  // Whether a count meets the parameter as a minimum (is_min) or as a maximum.
  bool allows(std::uint64_t count, bool is_min) const;
  // "True"/"False" for an xsd:boolean literal, else the value in plain decimal.
  std::string text() const;
};

// Reads the value of sh:<local_name>. Which datatypes are accepted depends on the parameter:
// counts take only xsd:integer, lengths also the sized and unsigned integer types, qualified
// counts any XSD integer type, xsd:boolean, and negative values.
Result<IntegerParameter> integer(rdf::Term term, std::string_view local_name);

}  // namespace engine::constraints
