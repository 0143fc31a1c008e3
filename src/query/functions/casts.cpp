#include "query/functions/function_library.hpp"
#include "query/functions/literals.hpp"
#include "rdf/xsd/cast.hpp"

namespace query {

namespace xsd = rdf::xsd;

namespace {

// The source value of a cast: strings (simple or xsd:string) are cast from their text, other
// literals from their value, IRIs only to xsd:string.
std::optional<xsd::Value> cast_term(rdf::TermView source, xsd::Datatype target) {
  if (source.is_iri()) {
    if (target != xsd::Datatype::String) return std::nullopt;
    return xsd::Value{xsd::Datatype::String, std::string(source.value)};
  }
  if (const auto text = functions::plain_string(source)) return xsd::cast_string(*text, target);
  const auto datatype = functions::xsd_datatype(source);
  if (!datatype) return std::nullopt;
  const auto value = xsd::parse(*datatype, source.value);
  if (!value) return std::nullopt;
  return xsd::cast(*value, target);
}

}  // namespace

std::optional<rdf::Term> call_function_iri(std::string_view iri,
                                           std::span<const rdf::TermView> args) {
  const auto target = xsd::from_iri(iri);
  if (!target || args.size() != 1) return std::nullopt;
  const auto value = cast_term(args[0], *target);
  if (!value) return std::nullopt;
  return functions::value_term(*value);
}

}  // namespace query
