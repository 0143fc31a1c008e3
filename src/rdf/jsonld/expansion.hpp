#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/context.hpp"

namespace rdf::jsonld {

// The expansion algorithm over a whole document, giving the expanded form: an array of node
// objects. The prefixes that the contexts of top-level objects define are declared to `prefixes`.
// `context_budget` bounds the term definitions of processed scoped contexts kept for reuse.
Outcome<Value> expand_document(const Value& document, const std::optional<std::string>& base,
                               Documents& documents, DeclaredPrefixes& prefixes,
                               std::size_t context_budget);

}  // namespace rdf::jsonld
