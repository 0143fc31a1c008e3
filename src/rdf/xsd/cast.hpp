#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rdf/xsd/value.hpp"

namespace rdf::xsd {

// Casts a value to another datatype by the XPath casting rules: numbers, booleans and strings
// convert among each other; xsd:dateTime to xsd:date, xsd:time and the g* types, xsd:date to
// xsd:dateTime and the g* types; durations among the three duration types; every value to the
// string types; anything to its own type. None when the cast is not allowed or the value does
// not fit the target (NaN or infinity to an exact type, a value outside a derived type's range).
std::optional<Value> cast(const Value& value, Datatype target);

// Casts text, as an xsd:string, to a datatype after the target's whitespace rule: xsd:string
// keeps the text, xsd:normalizedString turns tabs and line breaks into spaces, every other type
// collapses runs of whitespace into one space and trims both ends.
std::optional<Value> cast_string(std::string_view text, Datatype target);

// The text of a value cast to xsd:string: canonical forms, except that integral decimals have no
// dot and floats and doubles between 1e-6 and 1e6 use plain decimal notation.
std::string to_string(const Value& value);

}  // namespace rdf::xsd
