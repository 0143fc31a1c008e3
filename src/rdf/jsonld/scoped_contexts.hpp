#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include <absl/hash/hash.h>

#include "rdf/jsonld/context.hpp"

namespace rdf::jsonld {

// The property-, type- and nesting-scoped contexts of one document run, each processed once per
// active context it applies to. Processing defines every term of the scoped context, so doing it
// afresh at every use made a large scoped context used often cost their product.
class ScopedContexts {
 public:
  // `budget` bounds the memory the kept results hold together beyond what they share with the
  // contexts they were applied to, in bytes; past it they are dropped and processed again as
  // needed, so memory stays in proportion to the document.
  ScopedContexts(Workspace& workspace, std::size_t budget)
      : workspace_(workspace), budget_(budget) {}

  // The active context with the term's scoped context applied; the term must have one.
  Outcome<ContextPtr> apply(const ContextPtr& active, const TermDefinition& term,
                            ProcessOptions options);

 private:
  struct Key {
    const Context* active;
    const void* scoped;  // where the scoped context's JSON lies, which is the same for a term's
                         // every copy
    Value::Kind kind;
    bool override_protected;
    bool propagate;

    friend bool operator==(const Key&, const Key&) = default;
    template <typename H>
    friend H AbslHashValue(H state, const Key& key) {
      return H::combine(std::move(state), key.active, key.scoped, key.kind, key.override_protected,
                        key.propagate);
    }
  };
  struct Kept {
    // An active context that has been freed (its address free for another) no longer matches.
    std::weak_ptr<const Context> active;
    ContextPtr result;
  };

  Workspace& workspace_;
  std::size_t budget_;
  std::size_t held_ = 0;
  // Not absl's map: it does not survive a failed growth, and this one must, on the way out.
  std::unordered_map<Key, Kept, absl::Hash<Key>> kept_;
};

}  // namespace rdf::jsonld
