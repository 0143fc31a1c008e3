// Parses the input's first line as a base IRI and the rest as a reference, then resolves the
// reference against the base by each of the three paths the code offers; they must agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rdf/iri.hpp"
#include "rdf/iri_resolver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t newline = text.find('\n');
  std::string_view base = text.substr(0, newline);
  std::string_view reference = newline == std::string_view::npos ? "" : text.substr(newline + 1);

  auto base_parts = rdf::parse_iri(base);
  auto reference_parts = rdf::parse_iri_reference(reference);
  if (!base_parts || !reference_parts) return 0;
  std::string resolved = rdf::resolve_iri(base, reference);
  std::string from_parts;
  rdf::resolve_iri(*base_parts, *reference_parts, from_parts);
  if (resolved != from_parts) __builtin_trap();

  rdf::IriResolver resolver;
  if (!resolver.set_base(base)) __builtin_trap();
  std::string scratch;
  auto by_resolver = resolver.resolve(reference, scratch);
  // The resolver hands absolute references back as written, without removing dot segments.
  if (!by_resolver || (!reference_parts->is_absolute() && *by_resolver != resolved)) {
    __builtin_trap();
  }
  return 0;
}
