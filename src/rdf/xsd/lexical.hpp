#pragma once

#include <optional>
#include <string_view>

#include "rdf/xsd/datatype.hpp"
#include "rdf/xsd/integer.hpp"

namespace rdf::xsd {

// Whether the text is in the lexical space of the datatype (and, for the integer types, its
// value in the type's range). Datatypes whose lexical space this layer does not restrict
// (xsd:string, xsd:anyURI, xsd:base64Binary, xsd:language, xsd:Name, xsd:NCName, xsd:NMTOKEN)
// accept every text.
bool is_valid(Datatype datatype, std::string_view text);

// Whether an integer lies in the value range of an integer-family datatype.
bool in_value_range(Datatype integer_type, const Integer& value);

// "true", "false", "1" or "0", exactly.
std::optional<bool> parse_boolean(std::string_view text);
// An even number of hexadecimal digits (the empty text included).
bool is_hex_binary(std::string_view text);
// No carriage return, line feed or tab.
bool is_normalized_string(std::string_view text);
// A normalized string without two adjacent spaces and without Unicode White_Space at either end.
bool is_token(std::string_view text);

}  // namespace rdf::xsd
