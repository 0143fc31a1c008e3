/*
 * Implements SPARQL value equality, value ordering and the effective boolean value over RDF terms.
 * values_equal and values_compare both try compare_small_numbers first, then turn literals into a
 * Comparable that holds either a string with its language, an xsd::Value, or nothing for an
 * unknown type, and branch on which alternatives the two sides hold. Date/time values are compared
 * only within one type. An empty optional means a type error.
 */
#include <algorithm>
#include <cmath>

#include "query/functions/function_library.hpp"
#include "query/functions/literals.hpp"
#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/floating.hpp"
#include "rdf/xsd/lexical.hpp"

namespace query {

namespace xsd = rdf::xsd;
using functions::Comparable;
using functions::StringArgument;

namespace {

// Date/time values of different types never meet on one time line, and one whose order a
// missing timezone leaves open has no answer.
std::optional<std::partial_ordering> compare_date_times(const xsd::DateTime& a,
                                                        const xsd::DateTime& b) {
  // Different date/time types, such as a date against a dateTime, are a type error.
  if (a.type != b.type) return std::nullopt;
  const auto order = xsd::compare(a, b);
  // An order that a missing timezone leaves open becomes a type error rather than an unordered
  // result.
  if (order == std::partial_ordering::unordered) return std::nullopt;
  return order;
}

// Only pairs of date/time values go through compare_date_times; for all others an unordered result
// from xsd::compare is passed on as is.
std::optional<std::partial_ordering> compare_values(const xsd::Value& a, const xsd::Value& b) {
  const auto* date_a = std::get_if<xsd::DateTime>(&a.data);
  const auto* date_b = std::get_if<xsd::DateTime>(&b.data);
  if (date_a && date_b) return compare_date_times(*date_a, *date_b);
  return xsd::compare(a, b);
}

// For example "0.000" and "-0" have no nonzero digit, while "0.5" has one.
bool has_nonzero_digit(std::string_view lexical) {
  return std::ranges::any_of(lexical, [](char c) { return c >= '1' && c <= '9'; });
}

}  // namespace

std::optional<bool> values_equal(rdf::TermView a, rdf::TermView b) {
  // A non-literal side is compared as a term, so an IRI equals only the identical IRI and never a
  // literal.
  if (const auto order = functions::compare_small_numbers(a, b)) return *order == 0;
  if (!a.is_literal() || !b.is_literal()) return a == b;
  const Comparable left = functions::comparable(a);
  const Comparable right = functions::comparable(b);
  // With an unknown datatype on either side, identical terms are equal and differing ones are a
  // type error.
  if (std::holds_alternative<std::monostate>(left) ||
      std::holds_alternative<std::monostate>(right)) {
    if (a == b) return true;
    return std::nullopt;
  }
  const auto* text_a = std::get_if<StringArgument>(&left);
  const auto* text_b = std::get_if<StringArgument>(&right);
  // Strings are equal when both text and language tag match, with tags compared by
  // same_language_tag.
  if (text_a && text_b) {
    return text_a->text == text_b->text &&
           functions::same_language_tag(text_a->language, text_b->language);
  }
  // A string against a non-string value is simply unequal, not an error.
  if (text_a || text_b) return false;
  const auto& value_a = std::get<xsd::Value>(left);
  const auto& value_b = std::get<xsd::Value>(right);
  const auto* date_a = std::get_if<xsd::DateTime>(&value_a.data);
  const auto* date_b = std::get_if<xsd::DateTime>(&value_b.data);
  // Date/time values of one type may be an error when their order is open; date/time values of
  // different types fall through to xsd::compare below.
  if (date_a && date_b && date_a->type == date_b->type) {
    const auto order = compare_date_times(*date_a, *date_b);
    if (!order) return std::nullopt;
    return *order == 0;
  }
  // Values of different value spaces are simply unequal.
  const auto order = xsd::compare(value_a, value_b);
  // An empty or unordered comparison counts as unequal.
  return order && *order == 0;
}

std::optional<std::partial_ordering> values_compare(rdf::TermView a, rdf::TermView b) {
  if (const auto order = functions::compare_small_numbers(a, b)) return *order;
  // Unlike equality, any non-literal side is a type error for ordering.
  if (!a.is_literal() || !b.is_literal()) return std::nullopt;
  const Comparable left = functions::comparable(a);
  const Comparable right = functions::comparable(b);
  const auto* text_a = std::get_if<StringArgument>(&left);
  const auto* text_b = std::get_if<StringArgument>(&right);
  if (text_a && text_b) {
    // Language-tagged strings have no order, even with equal tags.
    if (!text_a->language.empty() || !text_b->language.empty()) return std::nullopt;
    // UTF-8 byte order is code point order.
    return text_a->text <=> text_b->text;
  }
  const auto* value_a = std::get_if<xsd::Value>(&left);
  const auto* value_b = std::get_if<xsd::Value>(&right);
  // A string against a typed value is a type error here, where equality answers false.
  if (!value_a || !value_b) return std::nullopt;
  return compare_values(*value_a, *value_b);
}

std::optional<bool> effective_boolean_value(rdf::TermView term) {
  if (!term.is_literal()) return std::nullopt;
  // A plain string is true exactly when it is non-empty.
  if (functions::is_plain_string(term)) return !term.value.empty();
  const auto datatype = functions::xsd_datatype(term);
  if (!datatype) return std::nullopt;
  // An invalid lexical form of a boolean or number is false.
  if (*datatype == xsd::Datatype::Boolean) return xsd::parse_boolean(term.value).value_or(false);
  if (*datatype == xsd::Datatype::Float || *datatype == xsd::Datatype::Double) {
    const auto number =
        *datatype == xsd::Datatype::Float
            ? xsd::parse_float(term.value).transform([](float v) { return double{v}; })
            : xsd::parse_double(term.value);
    // Zero and NaN are false, as is a lexical form that fails to parse; for example "0.0E0" and
    // "NaN" give false and "1e-3" gives true.
    return number && *number != 0 && !std::isnan(*number);
  }
  if (xsd::is_numeric(*datatype)) {
    // Other numeric types are true when the lexical form is valid and has a nonzero digit: "-0.00"
    // is false and "0.01" is true.
    return xsd::is_valid(*datatype, term.value) && has_nonzero_digit(term.value);
  }
  // Literals of any other datatype have no effective boolean value.
  return std::nullopt;
}

}  // namespace query
