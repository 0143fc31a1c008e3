/*
 * Compares XSD values for SPARQL operators. Numbers go to compare_numbers and the string family
 * compares by bytes; any other value compares only with a value held in the same alternative.
 */
#include "rdf/xsd/compare.hpp"

#include "rdf/xsd/numeric.hpp"

namespace rdf::xsd {

std::optional<std::partial_ordering> compare(const Value& a, const Value& b) {
  if (a.is_numeric() && b.is_numeric()) return compare_numbers(a, b);
  if (is_string(a.datatype) && is_string(b.datatype)) {
    // UTF-8 byte order is code point order.
    return std::get<std::string>(a.data) <=> std::get<std::string>(b.data);
  }
  if (a.data.index() != b.data.index()) return std::nullopt;
  if (const auto* x = std::get_if<bool>(&a.data)) return *x <=> std::get<bool>(b.data);
  if (const auto* x = std::get_if<DateTime>(&a.data)) {
    const auto& y = std::get<DateTime>(b.data);
    // dateTime against date cannot be compared at all, unlike the unordered results the DateTime
    // overload returns.
    if (x->type != y.type) return std::nullopt;
    return compare(*x, y);
  }
  if (const auto* x = std::get_if<Duration>(&a.data))
    return compare(*x, std::get<Duration>(b.data));
  return std::nullopt;
}

}  // namespace rdf::xsd
