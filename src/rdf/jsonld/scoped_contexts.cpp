/*
 * Processes a term's scoped context once per active context and options, keeping results while
 * their own sizes together stay within the budget.
 */
#include "rdf/jsonld/scoped_contexts.hpp"
#include "rdf/try.hpp"

namespace rdf::jsonld {

Outcome<ContextPtr> ScopedContexts::apply(const ContextPtr& active, const TermDefinition& term,
                                          ProcessOptions options) {
  const Value& scoped = *term.context;
  const Key key{active.get(), scoped.identity(), scoped.kind(), options.override_protected,
                options.propagate};
  auto found = kept_.find(key);
  // A kept context must still be alive and be this one, not just share its address.
  if (found != kept_.end() && found->second.active.lock() == active) return found->second.result;
  ContextPtr result = VB_TRY(process_context(active, scoped, term.base_url, workspace_, options));
  const std::size_t size = result->own_size();
  if (size > budget_) return result;
  if (held_ + size > budget_) {
    kept_.clear();
    held_ = 0;
    found = kept_.end();
  }
  // A stale entry under this key goes first, because emplace would not replace it.
  if (found != kept_.end()) {
    held_ -= found->second.result->own_size();
    kept_.erase(found);
  }
  kept_.emplace(key, Kept{active, result});
  held_ += size;
  return result;
}

}  // namespace rdf::jsonld
