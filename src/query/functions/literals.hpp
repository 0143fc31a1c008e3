#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "rdf/term.hpp"
#include "rdf/xsd/value.hpp"

// Reading literals as the function library's arguments and building its results.
namespace query::functions {

// A string literal as the string functions take it: a simple literal, a literal typed
// xsd:string, or a language-tagged literal.
struct StringArgument {
  std::string_view text;
  std::string_view language;  // empty unless language-tagged
};

// A string literal's text and language; none for any other term.
std::optional<StringArgument> string_argument(rdf::TermView term);
// A simple literal or one typed xsd:string; none for tagged literals and other terms.
std::optional<std::string_view> plain_string(rdf::TermView term);
// Whether a literal's datatype is xsd:string given explicitly or left implicit.
bool is_plain_string(rdf::TermView term);

// A result string with the language of a string argument (xsd:string results are written as
// simple literals, the same term in RDF).
rdf::Term string_like(const StringArgument& model, std::string text);

// The XSD datatype a literal declares; none for other terms, tagged literals and unknown types.
std::optional<rdf::xsd::Datatype> xsd_datatype(rdf::TermView term);

// The value of a literal of a numeric datatype with a valid lexical form.
std::optional<rdf::xsd::Value> numeric_value(rdf::TermView term);
// A numeric value as the nearest double; 0 for values that are not numbers.
double to_double(const rdf::xsd::Value& number);

// The order of two literals typed xsd:integer or xsd:decimal (not their derived types, whose
// ranges need checking) that have at most 18 digits, read straight from their text; none for
// any other pair. The comparisons try it before building full values.
std::optional<std::strong_ordering> compare_small_numbers(rdf::TermView a, rdf::TermView b);

// Language tags are case-insensitive.
bool same_language_tag(std::string_view a, std::string_view b);

// What a literal is worth to the comparison operators: a string (simple, xsd:string or tagged),
// the value of an XSD datatype they compare (numbers, booleans, dates and times, durations), or
// nothing (other or unknown datatype, invalid lexical form, IRI, blank node), which compares only
// as a term. Strings stay views, so classifying them never allocates.
using Comparable = std::variant<std::monostate, StringArgument, rdf::xsd::Value>;
Comparable comparable(rdf::TermView term);

rdf::Term boolean_term(bool value);
rdf::Term integer_term(long long value);
// The literal of a value in its own datatype's canonical form; xsd:string values are written as
// simple literals.
rdf::Term value_term(const rdf::xsd::Value& value);
// A decimal with the digits it needs: integral values without a fraction ("3", not "3.0"), the
// form results of rounding and SECONDS take.
rdf::Term plain_decimal_term(const rdf::xsd::Decimal& value);

// ASCII character classes and case, the same under every C locale (the host process may have
// set one in which bytes past ASCII are letters, or where 'i' upper-cases to a dotted capital).
constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Whether a call has between `least` and `most` arguments.
inline bool arity(std::span<const rdf::TermView> args, std::size_t least, std::size_t most) {
  return args.size() >= least && args.size() <= most;
}

}  // namespace query::functions
