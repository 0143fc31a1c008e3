/*
 * Maps XSD datatypes to and from their IRIs. kEntries holds each IRI at the index of its enum
 * value, so iri and local_name index it directly, and a static_assert checks that order at compile
 * time. Lookups by name use kByLength, which holds the local names sorted by length, and
 * kLengthStarts, which bounds the slice of names of each length.
 */
#include "rdf/xsd/datatype.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rdf::xsd {
namespace {

struct Entry {
  std::string_view iri;
  Datatype datatype;
};

#define VB_XSD(name) "http://www.w3.org/2001/XMLSchema#" name

// Indexed by the enum's value; from_iri searches a sorted copy.
constexpr std::array<Entry, 39> kEntries{{
    {VB_XSD("integer"), Datatype::Integer},
    {VB_XSD("long"), Datatype::Long},
    {VB_XSD("int"), Datatype::Int},
    {VB_XSD("short"), Datatype::Short},
    {VB_XSD("byte"), Datatype::Byte},
    {VB_XSD("unsignedLong"), Datatype::UnsignedLong},
    {VB_XSD("unsignedInt"), Datatype::UnsignedInt},
    {VB_XSD("unsignedShort"), Datatype::UnsignedShort},
    {VB_XSD("unsignedByte"), Datatype::UnsignedByte},
    {VB_XSD("positiveInteger"), Datatype::PositiveInteger},
    {VB_XSD("nonNegativeInteger"), Datatype::NonNegativeInteger},
    {VB_XSD("negativeInteger"), Datatype::NegativeInteger},
    {VB_XSD("nonPositiveInteger"), Datatype::NonPositiveInteger},
    {VB_XSD("decimal"), Datatype::Decimal},
    {VB_XSD("float"), Datatype::Float},
    {VB_XSD("double"), Datatype::Double},
    {VB_XSD("boolean"), Datatype::Boolean},
    {VB_XSD("dateTime"), Datatype::DateTime},
    {VB_XSD("dateTimeStamp"), Datatype::DateTimeStamp},
    {VB_XSD("date"), Datatype::Date},
    {VB_XSD("time"), Datatype::Time},
    {VB_XSD("gYear"), Datatype::GYear},
    {VB_XSD("gYearMonth"), Datatype::GYearMonth},
    {VB_XSD("gMonth"), Datatype::GMonth},
    {VB_XSD("gMonthDay"), Datatype::GMonthDay},
    {VB_XSD("gDay"), Datatype::GDay},
    {VB_XSD("duration"), Datatype::Duration},
    {VB_XSD("dayTimeDuration"), Datatype::DayTimeDuration},
    {VB_XSD("yearMonthDuration"), Datatype::YearMonthDuration},
    {VB_XSD("string"), Datatype::String},
    {VB_XSD("normalizedString"), Datatype::NormalizedString},
    {VB_XSD("token"), Datatype::Token},
    {VB_XSD("language"), Datatype::Language},
    {VB_XSD("Name"), Datatype::Name},
    {VB_XSD("NCName"), Datatype::NCName},
    {VB_XSD("NMTOKEN"), Datatype::NMTOKEN},
    {VB_XSD("hexBinary"), Datatype::HexBinary},
    {VB_XSD("base64Binary"), Datatype::Base64Binary},
    {VB_XSD("anyURI"), Datatype::AnyURI},
}};

#undef VB_XSD

// The build fails if any entry is out of enum order, because iri() indexes kEntries by the enum
// value.
constexpr bool entries_follow_enum() {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    if (static_cast<std::size_t>(kEntries[i].datatype) != i) return false;
  }
  return true;
}
static_assert(entries_follow_enum());

struct Named {
  std::string_view name;
  Datatype datatype;
};

// Lookups by name compare only the few names of the same length, never the shared namespace.
constexpr auto kByLength = [] {
  std::array<Named, kEntries.size()> named;
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    named[i] = {kEntries[i].iri.substr(kNamespace.size()), kEntries[i].datatype};
  }
  // The sort only groups names by length. Order within a length does not matter, because every
  // name of that length is compared.
  std::sort(named.begin(), named.end(),
            [](const Named& a, const Named& b) { return a.name.size() < b.name.size(); });
  return named;
}();

// This is 18, from "nonNegativeInteger" and "nonPositiveInteger".
constexpr std::size_t kLongestName = kByLength.back().name.size();

// Where the names of each length start in kByLength; one past the longest marks the end.
constexpr auto kLengthStarts = [] {
  // Each slot holds the index of the first name at least that long. The extra slot lets
  // starts[length + 1] close the slice even for the longest names.
  std::array<std::uint8_t, kLongestName + 2> starts{};
  std::size_t entry = 0;
  for (std::size_t length = 0; length < starts.size(); ++length) {
    while (entry < kByLength.size() && kByLength[entry].name.size() < length) ++entry;
    starts[length] = static_cast<std::uint8_t>(entry);
  }
  return starts;
}();

}  // namespace

std::string_view iri(Datatype d) {
  return kEntries[static_cast<std::size_t>(d)].iri;
}

std::string_view local_name(Datatype d) {
  return iri(d).substr(kNamespace.size());
}

std::optional<Datatype> from_local_name(std::string_view name) {
  // A longer name would index past kLengthStarts, and it could match nothing anyway.
  if (name.size() > kLongestName) return std::nullopt;
  for (std::size_t i = kLengthStarts[name.size()]; i < kLengthStarts[name.size() + 1]; ++i) {
    if (kByLength[i].name == name) return kByLength[i].datatype;
  }
  return std::nullopt;
}

std::optional<Datatype> from_iri(std::string_view text) {
  // An IRI that is exactly the namespace, or has an unknown name after it, reaches from_local_name
  // and gets none.
  if (!text.starts_with(kNamespace)) return std::nullopt;
  return from_local_name(text.substr(kNamespace.size()));
}

}  // namespace rdf::xsd
