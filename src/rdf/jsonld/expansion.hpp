#pragma once

#include <optional>
#include <string>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/context.hpp"

namespace rdf::jsonld {

// The expansion algorithm over a whole document, giving the expanded form: an array of node
// objects. The prefixes that the contexts of top-level objects define are declared to `prefixes`.
Json expand_document(const Json& document, const std::optional<std::string>& base,
                     Documents& documents, DeclaredPrefixes& prefixes);

}  // namespace rdf::jsonld
