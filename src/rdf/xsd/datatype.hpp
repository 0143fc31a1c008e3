#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rdf/vocabulary.hpp"

namespace rdf::xsd {

inline constexpr std::string_view kNamespace = vocab::kXsd;

// The XML Schema datatypes RDF can use. The order groups the families that the value layer
// treats alike; the family tests below rely on it.
enum class Datatype : std::uint8_t {
  // integer family: xsd:integer and the types derived from it
  Integer,
  Long,
  Int,
  Short,
  Byte,
  UnsignedLong,
  UnsignedInt,
  UnsignedShort,
  UnsignedByte,
  PositiveInteger,
  NonNegativeInteger,
  NegativeInteger,
  NonPositiveInteger,
  Decimal,
  Float,
  Double,
  Boolean,
  // date and time family (xsd:dateTimeStamp included)
  DateTime,
  DateTimeStamp,
  Date,
  Time,
  GYear,
  GYearMonth,
  GMonth,
  GMonthDay,
  GDay,
  // duration family
  Duration,
  DayTimeDuration,
  YearMonthDuration,
  // string family
  String,
  NormalizedString,
  Token,
  Language,
  Name,
  NCName,
  NMTOKEN,
  // others
  HexBinary,
  Base64Binary,
  AnyURI,
};

inline constexpr bool is_integer(Datatype d) {
  return d <= Datatype::NonPositiveInteger;
}
inline constexpr bool is_numeric(Datatype d) {
  return d <= Datatype::Double;
}
inline constexpr bool is_date_time(Datatype d) {
  return d >= Datatype::DateTime && d <= Datatype::GDay;
}
inline constexpr bool is_duration(Datatype d) {
  return d >= Datatype::Duration && d <= Datatype::YearMonthDuration;
}
inline constexpr bool is_string(Datatype d) {
  return d >= Datatype::String && d <= Datatype::NMTOKEN;
}

// The local name after the XSD namespace, for example "dateTime".
std::string_view local_name(Datatype d);
// The full IRI.
std::string_view iri(Datatype d);
// The datatype of a local name, none for names this layer does not know.
std::optional<Datatype> from_local_name(std::string_view name);
// The datatype of a full IRI, none outside the XSD namespace or for unknown names.
std::optional<Datatype> from_iri(std::string_view iri);

}  // namespace rdf::xsd
