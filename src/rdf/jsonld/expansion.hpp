#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/context.hpp"

namespace rdf::jsonld {

// Receives the expanded form of a document one top-level item at a time. An item and all it
// holds are valid only during the call.
class ExpandedItems {
 public:
  virtual ~ExpandedItems() = default;
  virtual void on_item(const Value& item) = 0;
};

// The expansion algorithm over a whole document. The items of the expanded form (an array of
// node objects) go to `items` as each is complete: the items of a top-level array or of a
// top-level "@graph" one by one, any other document as a whole. The prefixes that the contexts of
// top-level objects define are declared to `prefixes`. `context_budget` bounds the memory
// that processed scoped contexts kept for reuse hold, in bytes.
Status expand_document(const Value& document, std::optional<std::string_view> base,
                       Workspace& workspace, DeclaredPrefixes& prefixes, std::size_t context_budget,
                       ExpandedItems& items);

}  // namespace rdf::jsonld
