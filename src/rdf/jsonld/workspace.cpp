/*
 * Holds the state one document run shares: interned strings, remote contexts parsed and cached by
 * IRI, and the bytes the string pool copies while contexts are processed, measured against a limit
 * that scales with the document. Context entries nest, and only the outermost enter and leave
 * measure.
 */
#include "rdf/jsonld/workspace.hpp"

#include "rdf/jsonld/json_text.hpp"

namespace rdf::jsonld {

namespace {

// As much as any context spells out for itself: a term's IRI is a prefix's IRI and a little
// more, which stays within a small multiple of the text that defines it.
constexpr std::size_t kContextGrowthFactor = 20;
constexpr std::size_t kContextGrowthAllowance = 1 << 20;

}  // namespace

Workspace::Workspace(std::string_view document, DocumentLoader loader)
    : document_size_(document.size()), loader_(std::move(loader)) {}

std::string_view Workspace::join(std::string_view head, std::string_view tail) {
  joined_.assign(head);
  joined_.append(tail);
  // One reused buffer builds the text, and the pool keeps the result, so the returned view
  // outlives the next join.
  return strings_.keep(joined_);
}

Outcome<Value> Workspace::load(std::string_view iri) {
  if (auto it = loaded_.find(iri); it != loaded_.end()) return it->second;
  std::optional<std::string> text = loader_ ? loader_(iri) : std::nullopt;
  if (!text) return fail("loading remote context failed", std::string(iri));
  loaded_texts_.reserve(loaded_texts_.size() + 1);
  // Each text has its own allocation, so views parsed into it stay put as the vector grows.
  loaded_texts_.push_back(std::make_unique<std::string>(std::move(*text)));
  auto parsed = parse_json(*loaded_texts_.back(), json_, texts_);
  if (!parsed) {
    return fail("loading remote context failed", std::string(iri) + ": " + parsed.error().message);
  }
  return loaded_.emplace(std::string(iri), *parsed).first->second;
}

void Workspace::release_json() {
  loaded_.clear();
  json_.release();
}

void Workspace::enter_context() noexcept {
  if (context_depth_++ == 0) context_start_ = strings_.copied_bytes();
}

void Workspace::leave_context() noexcept {
  if (--context_depth_ == 0) context_bytes_ += strings_.copied_bytes() - context_start_;
}

std::size_t Workspace::context_growth() const {
  // This also counts a context still being processed.
  const std::size_t current = context_depth_ > 0 ? strings_.copied_bytes() - context_start_ : 0;
  return context_bytes_ + current;
}

Status Workspace::check_context_growth() const {
  // A 1000-byte document allows 1 MiB plus 20000 bytes.
  if (context_growth() <= kContextGrowthAllowance + kContextGrowthFactor * document_size_) {
    return {};
  }
  return fail("context amplification limit exceeded",
              "term definitions expand to more than 20 times the document's size (plus 1 MiB)");
}

}  // namespace rdf::jsonld
