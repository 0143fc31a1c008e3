#include "query/functions/literals.hpp"

#include <algorithm>
#include <charconv>

#include "rdf/xsd/lexical.hpp"

namespace query::functions {

namespace xsd = rdf::xsd;

bool is_plain_string(rdf::TermView term) {
  return term.is_literal() && term.language.empty() &&
         (term.datatype.empty() || term.datatype == rdf::kXsdString);
}

std::optional<StringArgument> string_argument(rdf::TermView term) {
  if (is_plain_string(term)) return StringArgument{term.value, {}};
  if (term.is_literal() && !term.language.empty()) return StringArgument{term.value, term.language};
  return std::nullopt;
}

std::optional<std::string_view> plain_string(rdf::TermView term) {
  if (!is_plain_string(term)) return std::nullopt;
  return term.value;
}

rdf::Term string_like(const StringArgument& model, std::string text) {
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

std::optional<std::int64_t> small_integer(std::string_view text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> small_integers(rdf::TermView a,
                                                                    rdf::TermView b) {
  if (a.datatype != rdf::vocab::kXsdInteger || b.datatype != rdf::vocab::kXsdInteger) {
    return std::nullopt;
  }
  const auto x = small_integer(a.value);
  const auto y = x ? small_integer(b.value) : std::nullopt;
  if (!y) return std::nullopt;
  return std::pair{*x, *y};
}

bool same_language_tag(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

Comparable comparable(rdf::TermView term) {
  if (auto text = string_argument(term)) return *text;
  const auto datatype = xsd_datatype(term);
  if (!datatype) return std::monostate{};
  if (xsd::is_string(*datatype)) {
    // Derived string types compare as strings; their text needs no copy.
    if (!xsd::is_valid(*datatype, term.value)) return std::monostate{};
    return StringArgument{term.value, {}};
  }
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
