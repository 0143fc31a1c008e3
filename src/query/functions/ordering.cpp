#include <cmath>
#include <compare>
#include <cstdint>

#include "query/functions/function_library.hpp"
#include "query/functions/literals.hpp"
#include "rdf/xsd/lexical.hpp"

namespace query {

namespace xsd = rdf::xsd;

namespace {

// Literal groups in their sort order; inside a group the order is a total one, so sorting with
// it is always well defined.
enum class Group : std::uint8_t { Number, Boolean, DateTime, Duration, String, Tagged, Other };

int kind_rank(rdf::TermView term) {
  return term.is_blank() ? 0 : term.is_iri() ? 1 : 2;
}

Group group_of(rdf::TermView term, const functions::Comparable& value) {
  if (!term.language.empty()) return Group::Tagged;
  if (functions::is_plain_string(term)) return Group::String;
  const auto* typed = std::get_if<xsd::Value>(&value);
  if (!typed) return Group::Other;
  if (typed->is_numeric()) return Group::Number;
  if (xsd::is_date_time(typed->datatype)) return Group::DateTime;
  if (xsd::is_duration(typed->datatype)) return Group::Duration;
  if (typed->datatype == xsd::Datatype::Boolean) return Group::Boolean;
  return Group::Other;
}

std::optional<xsd::Decimal> exact(const xsd::Value& number) {
  if (const auto* integer = std::get_if<xsd::Integer>(&number.data)) return xsd::Decimal(*integer);
  if (const auto* decimal = std::get_if<xsd::Decimal>(&number.data)) return *decimal;
  return std::nullopt;
}

// Numbers by their nearest double first (NaN lowest): rounding is monotonic, so this agrees with
// the exact order, and ties among exact numbers are then settled exactly. A float or double
// comes before the exact numbers it equals.
std::weak_ordering compare_numbers(const xsd::Value& a, const xsd::Value& b) {
  const double x = functions::to_double(a);
  const double y = functions::to_double(b);
  if (std::isnan(x) || std::isnan(y)) {
    if (auto order = !std::isnan(x) <=> !std::isnan(y); order != 0) return order;
  } else if (x != y) {
    return x < y ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  const auto exact_a = exact(a);
  const auto exact_b = exact(b);
  if (exact_a && exact_b) return *exact_a <=> *exact_b;
  return exact_a.has_value() <=> exact_b.has_value();
}

// Date/time values on one line per type: those without a timezone are placed as if in UTC, and
// fields a type lacks take the reference date 1972-01-01.
std::weak_ordering compare_date_times(const xsd::DateTime& a, const xsd::DateTime& b) {
  if (auto order = a.type <=> b.type; order != 0) return order;
  const auto instant = [](const xsd::DateTime& v) {
    const __int128 days = xsd::days_from_civil(
        v.has_year() ? v.year : 1972, v.has_month() ? v.month : 1, v.has_day() ? v.day : 1);
    return days * 86400 + v.hour * 3600 + v.minute * 60 + v.second - v.timezone.value_or(0) * 60;
  };
  if (auto order = instant(a) <=> instant(b); order != 0) return order;
  if (auto order = a.attoseconds <=> b.attoseconds; order != 0) return order;
  return a.timezone.has_value() <=> b.timezone.has_value();
}

std::weak_ordering compare_durations(const xsd::Duration& a, const xsd::Duration& b) {
  if (auto order = a.months <=> b.months; order != 0) return order;
  return a.attoseconds() <=> b.attoseconds();
}

std::weak_ordering compare_in_group(Group group, const functions::Comparable& a,
                                    const functions::Comparable& b) {
  const auto* value_a = std::get_if<xsd::Value>(&a);
  const auto* value_b = std::get_if<xsd::Value>(&b);
  switch (group) {
    case Group::Number:
      return compare_numbers(*value_a, *value_b);
    case Group::Boolean:
      return std::get<bool>(value_a->data) <=> std::get<bool>(value_b->data);
    case Group::DateTime:
      return compare_date_times(std::get<xsd::DateTime>(value_a->data),
                                std::get<xsd::DateTime>(value_b->data));
    case Group::Duration:
      return compare_durations(std::get<xsd::Duration>(value_a->data),
                               std::get<xsd::Duration>(value_b->data));
    default:
      return std::weak_ordering::equivalent;
  }
}

// The last resort: the literal's own parts, so only identical terms tie. A simple literal comes
// before the same text typed xsd:string.
std::weak_ordering compare_forms(rdf::TermView a, rdf::TermView b) {
  if (auto order = a.value <=> b.value; order != 0) return order;
  if (auto order = a.language <=> b.language; order != 0) return order;
  return a.datatype <=> b.datatype;
}

std::weak_ordering compare_literals(rdf::TermView a, rdf::TermView b) {
  if (const auto order = functions::compare_small_numbers(a, b); order && *order != 0) {
    return *order;
  }
  const auto value_a = functions::comparable(a);
  const auto value_b = functions::comparable(b);
  const Group group = group_of(a, value_a);
  if (auto order = group <=> group_of(b, value_b); order != 0) return order;
  if (auto order = compare_in_group(group, value_a, value_b); order != 0) return order;
  if (group != Group::String && group != Group::Tagged) {
    if (auto order = a.datatype <=> b.datatype; order != 0) return order;
  }
  return compare_forms(a, b);
}

}  // namespace

int order_compare(rdf::TermView a, rdf::TermView b) {
  std::weak_ordering order = kind_rank(a) <=> kind_rank(b);
  if (order == 0)
    order = a.is_literal() ? compare_literals(a, b) : std::weak_ordering(a.value <=> b.value);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace query
