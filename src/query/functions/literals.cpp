/*
 * Classifies literal terms for the function library and builds its result terms. string_argument
 * and plain_string share the test in is_plain_string. comparable layers strings, checked derived
 * string types and parsed XSD values on top of xsd_datatype. compare_small_numbers lets integers
 * and decimals of up to 18 digits be ordered straight from their text through small_decimal,
 * before any full value is parsed. The returned views point into the term's own text and live only
 * as long as it does.
 */
#include "query/functions/literals.hpp"

#include <algorithm>
#include <array>

#include "rdf/xsd/lexical.hpp"

namespace query::functions {

namespace xsd = rdf::xsd;

bool is_plain_string(rdf::TermView term) {
  return term.is_literal() && term.language.empty() &&
         (term.datatype.empty() || term.datatype == rdf::kXsdString);
}

std::optional<StringArgument> string_argument(rdf::TermView term) {
  // Plain strings come back with an empty language and tagged literals with their tag; IRIs, blank
  // nodes and other typed literals give none.
  if (is_plain_string(term)) return StringArgument{term.value, {}};
  if (term.is_literal() && !term.language.empty()) return StringArgument{term.value, term.language};
  return std::nullopt;
}

std::optional<std::string_view> plain_string(rdf::TermView term) {
  if (!is_plain_string(term)) return std::nullopt;
  return term.value;
}

rdf::Term string_like(const StringArgument& model, std::string text) {
  // An empty language means the model was plain, so the result is a simple literal rather than one
  // typed xsd:string.
  if (model.language.empty()) return rdf::Term::literal(std::move(text));
  return rdf::Term::tagged(std::move(text), std::string(model.language));
}

std::optional<xsd::Datatype> xsd_datatype(rdf::TermView term) {
  if (!term.is_literal() || term.datatype.empty()) return std::nullopt;
  return xsd::from_iri(term.datatype);
}

std::optional<xsd::Value> numeric_value(rdf::TermView term) {
  const auto datatype = xsd_datatype(term);
  if (!datatype || !xsd::is_numeric(*datatype)) return std::nullopt;
  return xsd::parse(*datatype, term.value);
}

// Integer and Decimal convert through their own to_double, float widens, and every other
// alternative becomes 0.
double to_double(const xsd::Value& number) {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, xsd::Integer> || std::is_same_v<T, xsd::Decimal>) {
          return v.to_double();
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          return v;
        } else {
          return 0;
        }
      },
      number.data);
}

namespace {

// unscaled × 10^-scale.
struct SmallDecimal {
  std::int64_t unscaled = 0;
  int scale = 0;
};

constexpr int kSmallDigits = 18;

// The lexical forms Integer::parse and Decimal::parse accept (a sign, digits, for decimals at
// most one dot), limited to values whose digits and scale fit kSmallDigits.
std::optional<SmallDecimal> small_decimal(rdf::TermView term) {
  const bool integer = term.datatype == rdf::vocab::kXsdInteger;
  if (!integer && term.datatype != rdf::vocab::kXsdDecimal) return std::nullopt;
  const std::string_view text = term.value;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  // Wraps around past 19 digits, which the count of digits then refuses.
  std::uint64_t magnitude = 0;
  int digits = 0;
  int scale = 0;
  bool dot = false;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    // Bytes below '0' wrap to a large unsigned value, so the single test digit < 10 rejects every
    // non-digit.
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit < 10) {
      any_digit = true;
      scale += dot;
      digits += magnitude != 0 || digit != 0;  // leading zeros do not count
      magnitude = magnitude * 10 + digit;
      continue;
    }
    // A second dot, any dot in an integer, or any other character, such as an exponent or a space,
    // refuses the text.
    if (text[i] != '.' || integer || dot) return std::nullopt;
    dot = true;
  }
  // A sign with no digits or a lone dot fails here; at most 18 significant digits keep magnitude
  // below 10^18, inside int64.
  if (!any_digit || digits > kSmallDigits || scale > kSmallDigits) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  // For "-012.50" the result is magnitude 1250, with digits 4 because the leading 0 is skipped,
  // and scale 2, giving unscaled -1250 at scale 2.
  return SmallDecimal{negative ? -value : value, scale};
}

// Holds 10^0 through 10^18, all within int64; it is indexed by a difference of two scales, which
// small_decimal keeps within 0..18.
constexpr std::array<std::int64_t, kSmallDigits + 1> kPowersOfTen = [] {
  std::array<std::int64_t, kSmallDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

}  // namespace

std::optional<std::strong_ordering> compare_small_numbers(rdf::TermView a, rdf::TermView b) {
  const auto x = small_decimal(a);
  // b is read only when a qualified, and either failure gives none.
  const auto y = x ? small_decimal(b) : std::nullopt;
  if (!y) return std::nullopt;
  // Both at the larger scale: at most 36 digits, which 128 bits hold.
  const __int128 left =
      static_cast<__int128>(x->unscaled) * kPowersOfTen[std::max(0, y->scale - x->scale)];
  const __int128 right =
      static_cast<__int128>(y->unscaled) * kPowersOfTen[std::max(0, x->scale - y->scale)];
  return left <=> right;
}

bool same_language_tag(std::string_view a, std::string_view b) {
  // The lengths must match too, and only ASCII letters fold, so "en-US" equals "en-us".
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

namespace {

bool has_compared_values(xsd::Datatype datatype) {
  return xsd::is_numeric(datatype) || datatype == xsd::Datatype::Boolean ||
         xsd::is_date_time(datatype) || xsd::is_duration(datatype);
}

}  // namespace

Comparable comparable(rdf::TermView term) {
  // Tagged and plain strings are taken first, so a tagged literal never reaches the datatype
  // checks.
  if (auto text = string_argument(term)) return *text;
  const auto datatype = xsd_datatype(term);
  if (!datatype) return std::monostate{};
  if (xsd::is_string(*datatype)) {
    // Derived string types compare as strings; their text needs no copy.
    if (!xsd::is_valid(*datatype, term.value)) return std::monostate{};
    return StringArgument{term.value, {}};
  }
  // The binary types and xsd:anyURI have no operators of their own: their literals compare as
  // terms, as those of unknown datatypes do.
  if (!has_compared_values(*datatype)) return std::monostate{};
  // A lexical form the parser rejects leaves the literal comparable only as a term.
  if (auto value = xsd::parse(*datatype, term.value)) return std::move(*value);
  return std::monostate{};
}

rdf::Term boolean_term(bool value) {
  return rdf::Term::typed(value ? "true" : "false", std::string(rdf::vocab::kXsdBoolean));
}

rdf::Term integer_term(long long value) {
  return rdf::Term::typed(std::to_string(value), std::string(rdf::vocab::kXsdInteger));
}

rdf::Term value_term(const xsd::Value& value) {
  // Every other datatype takes the text from xsd::canonical with its own datatype IRI.
  if (value.datatype == xsd::Datatype::String) {
    return rdf::Term::literal(std::get<std::string>(value.data));
  }
  return rdf::Term::typed(xsd::canonical(value), std::string(xsd::iri(value.datatype)));
}

}  // namespace query::functions

namespace query::functions {

rdf::Term plain_decimal_term(const xsd::Decimal& value) {
  return rdf::Term::typed(value.to_plain_string(), std::string(rdf::vocab::kXsdDecimal));
}

}  // namespace query::functions
