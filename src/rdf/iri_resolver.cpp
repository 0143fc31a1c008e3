#include "rdf/iri_resolver.hpp"

namespace rdf {

std::expected<void, std::string> IriResolver::set_base(std::string_view base) {
  auto checked = parse_iri(base);
  if (!checked) return std::unexpected(std::move(checked.error()));
  base_.assign(base);
  parts_ = parse_iri(base_).value();
  return {};
}

std::expected<std::string_view, std::string> IriResolver::resolve(std::string_view reference,
                                                                  std::string& scratch) const {
  auto parts = parse_iri_reference(reference);
  if (!parts) return std::unexpected(std::move(parts.error()));
  if (parts->is_absolute()) return reference;
  if (!parts_)
    return std::unexpected("No base IRI to resolve the relative IRI <" + std::string(reference) +
                           "> against");
  scratch.clear();
  resolve_iri(*parts_, *parts, scratch);
  return std::string_view(scratch);
}

}  // namespace rdf
