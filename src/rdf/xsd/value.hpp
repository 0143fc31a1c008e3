#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "rdf/xsd/datatype.hpp"
#include "rdf/xsd/date_time.hpp"
#include "rdf/xsd/decimal.hpp"
#include "rdf/xsd/duration.hpp"
#include "rdf/xsd/integer.hpp"

namespace rdf::xsd {

// The value of a literal of a known datatype. The alternative follows the datatype's family:
// Integer for xsd:integer and its derived types, Decimal, float, double, bool, DateTime for the
// date and time types, Duration, and the text itself for the string family and the remaining
// types. The numeric alternatives come first, in the order of type promotion.
using ValueData =
    std::variant<Integer, Decimal, float, double, bool, DateTime, Duration, std::string>;

struct Value {
  Datatype datatype = Datatype::Integer;
  ValueData data;

  bool is_numeric() const { return data.index() <= 3; }
};

// The value of a lexical form; none when the text is not valid for the datatype.
std::optional<Value> parse(Datatype datatype, std::string_view lexical);

// The canonical lexical form of a value in its own datatype.
std::string canonical(const Value& value);

}  // namespace rdf::xsd
