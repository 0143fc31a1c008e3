#pragma once

#include <string>
#include <string_view>

#include "rdf/jsonld/json_value.hpp"

namespace rdf::jsonld {

// The lexical form of a JSON number in RDF, and its datatype when `datatype` is empty: an
// xsd:integer for a whole number below 10^21, else the canonical xsd:double ("1.1E1").
std::string number_lexical(const Value& number, std::string_view& datatype);

// A language tag as BCP 47 spells one: letters, then subtags of letters and digits, each of one
// to eight characters.
bool well_formed_language(std::string_view tag);

}  // namespace rdf::jsonld
