#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/iri.hpp"

namespace rdf {

// A reader's current base IRI, kept parsed so that each relative reference costs one parse.
class IriResolver {
 public:
  IriResolver() = default;
  IriResolver(const IriResolver&) = delete;
  IriResolver& operator=(const IriResolver&) = delete;

  // Sets the base; it must be an absolute IRI.
  std::expected<void, std::string> set_base(std::string_view base);
  bool has_base() const { return parts_.has_value(); }

  // Checks an IRI reference and resolves it; absolute references come back unchanged. The
  // result views the reference or the scratch buffer.
  std::expected<std::string_view, std::string> resolve(std::string_view reference,
                                                       std::string& scratch) const;

 private:
  std::string base_;
  std::optional<IriParts> parts_;  // views into base_
};

}  // namespace rdf
