// The first byte picks a datatype and the second a cast target; the rest is a lexical form. Its
// value, canonical form, casts and comparisons are all computed, and the canonical form must
// read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rdf/xsd/cast.hpp"
#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/lexical.hpp"
#include "rdf/xsd/value.hpp"

namespace {

constexpr auto kDatatypeCount = static_cast<std::uint8_t>(rdf::xsd::Datatype::AnyURI) + 1;

rdf::xsd::Datatype datatype_of(std::uint8_t byte) {
  return static_cast<rdf::xsd::Datatype>(byte % kDatatypeCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  rdf::xsd::Datatype datatype = datatype_of(data[0]);
  rdf::xsd::Datatype target = datatype_of(data[1]);
  std::string_view lexical(reinterpret_cast<const char*>(data + 2), size - 2);

  (void)rdf::xsd::is_valid(datatype, lexical);
  auto from_string = rdf::xsd::cast_string(lexical, target);
  auto value = rdf::xsd::parse(datatype, lexical);
  if (!value) return 0;
  // A canonical form that does not read back is a wrong result, not merely an odd input.
  if (!rdf::xsd::parse(datatype, rdf::xsd::canonical(*value))) __builtin_trap();
  (void)rdf::xsd::to_string(*value);
  if (auto cast = rdf::xsd::cast(*value, target)) {
    (void)rdf::xsd::canonical(*cast);
    (void)rdf::xsd::compare(*value, *cast);
  }
  if (from_string) (void)rdf::xsd::compare(*value, *from_string);
  return 0;
}
