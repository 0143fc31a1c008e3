/*
 * Turns a lexical form into a Value by datatype family and renders a Value back in canonical form,
 * with one visitor over ValueData.
 */
#include "rdf/xsd/value.hpp"

#include "rdf/xsd/floating.hpp"
#include "rdf/xsd/lexical.hpp"

namespace rdf::xsd {
namespace {

// Lifts a parser's optional result into an optional Value tagged with the datatype.
template <typename T>
std::optional<Value> wrap(Datatype datatype, std::optional<T> data) {
  if (!data) return std::nullopt;
  return Value{datatype, std::move(*data)};
}

// Merges the lambdas passed to it into one visitor; each ValueData alternative goes to the lambda
// whose parameter matches it best.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::optional<Value> parse(Datatype datatype, std::string_view lexical) {
  if (is_integer(datatype)) {
    auto value = Integer::parse(lexical);
    // The integer family keeps the parsed Integer only when it lies in the datatype's range, so
    // "300" is no xsd:byte.
    if (!value || !in_value_range(datatype, *value)) return std::nullopt;
    return Value{datatype, std::move(*value)};
  }
  if (is_date_time(datatype)) {
    return wrap(datatype, parse_date_time(datatype, lexical));
  }
  if (is_duration(datatype)) return wrap(datatype, parse_duration(datatype, lexical));
  switch (datatype) {
    case Datatype::Decimal:
      return wrap(datatype, Decimal::parse(lexical));
    case Datatype::Float:
      return wrap(datatype, parse_float(lexical));
    case Datatype::Double:
      return wrap(datatype, parse_double(lexical));
    case Datatype::Boolean:
      return wrap(datatype, parse_boolean(lexical));
    default:
      // Other datatypes keep their text after is_valid has checked it; the text of an unrestricted
      // type is stored as given.
      if (!is_valid(datatype, lexical)) return std::nullopt;
      return Value{datatype, std::string(lexical)};
  }
}

std::string canonical(const Value& value) {
  return std::visit(Overloaded{
                        [](const Integer& v) { return v.to_string(); },
                        [](const Decimal& v) { return v.canonical(); },
                        [](float v) { return canonical_float(v); },
                        [](double v) { return canonical_double(v); },
                        [](bool v) { return std::string(v ? "true" : "false"); },
                        [](const DateTime& v) { return canonical(v); },
                        [](const Duration& v) { return canonical(v); },
                        [](const std::string& v) { return v; },
                    },
                    value.data);
}

}  // namespace rdf::xsd
