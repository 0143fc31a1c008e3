#pragma once

#include <string>

#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/json_value.hpp"

namespace rdf::jsonld {

// The JSON Canonicalization Scheme (RFC 8785) form of a value: the lexical form of rdf:JSON
// literals. Object members are sorted by their UTF-16 code units, numbers written as ECMAScript
// writes doubles, strings with the minimal escapes.
Outcome<std::string> canonical_json(const Value& value);

// A double as ECMAScript's Number.prototype.toString writes it.
std::string ecmascript_number(double value);

}  // namespace rdf::jsonld
