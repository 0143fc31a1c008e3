#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/json_value.hpp"
#include "rdf/jsonld/persistent_map.hpp"
#include "rdf/jsonld/workspace.hpp"

namespace rdf::jsonld {

// The container keywords a term definition may name, as bits.
enum Container : std::uint8_t {
  kGraphContainer = 1 << 0,
  kIdContainer = 1 << 1,
  kIndexContainer = 1 << 2,
  kLanguageContainer = 1 << 3,
  kListContainer = 1 << 4,
  kSetContainer = 1 << 5,
  kTypeContainer = 1 << 6,
};

// Texts are views into the document or the workspace (Workspace).
struct TermDefinition {
  std::optional<std::string_view> iri;  // nullopt: the term is explicitly mapped to null
  bool prefix = false;
  bool is_protected = false;
  bool reverse = false;
  std::optional<std::string_view> base_url;
  std::optional<Value> context;                              // the term's scoped context, if any
  std::uint8_t containers = 0;                               // Container bits
  std::optional<std::optional<std::string_view>> language;   // set, possibly to null
  std::optional<std::optional<std::string_view>> direction;  // set, possibly to null
  std::optional<std::string_view> index;
  std::optional<std::string_view> nest;
  std::optional<std::string_view> type;

  bool has_container(Container container) const { return (containers & container) != 0; }
  // Equal in everything but protection: a protected term may be restated unchanged.
  bool same_meaning(const TermDefinition& other) const;
};

struct Context;
using ContextPtr = std::shared_ptr<const Context>;

// An active context. A context made from another shares its terms rather than copying them, so
// that a document with a small context in each of many nodes under one large context costs in
// proportion to the small ones; and a lookup takes the same time however many contexts the one
// it asks was made from, one from another.
struct Context {
  std::optional<std::string_view> base;  // nullopt: no base IRI
  std::optional<std::string_view> original_base;
  std::optional<std::string_view> vocab;
  std::optional<std::string_view> default_language;
  std::optional<std::string_view> default_direction;
  ContextPtr previous;  // the context a non-propagated scoped context reverts to
  // Tells the contexts of a read apart, unlike their addresses, which a context may take over
  // from one freed; 0 for none.
  std::uint64_t serial = 0;

  // A context with everything of `active`, to be changed without changing `active`.
  static std::shared_ptr<Context> derived_from(const ContextPtr& active);

  const TermDefinition* find(std::string_view term) const { return terms_.find(term); }
  void define(std::string_view term, TermDefinition definition);
  void remove(std::string_view term);
  bool has_protected_terms() const { return protected_terms_ > 0; }
  // The memory that changes made in this context itself have allocated, which it does not
  // share with the context it was made from, in bytes.
  std::size_t own_size() const { return own_bytes_; }

  // Calls visit(term, definition) for each term of the context.
  template <typename Visit>
  void for_each_term(Visit visit) const {
    terms_.for_each(visit);
  }

 private:
  PersistentMap<std::string_view, TermDefinition> terms_;
  std::size_t own_bytes_ = 0;
  std::size_t protected_terms_ = 0;  // of the terms the context has, shared ones included
};

struct ProcessOptions {
  bool override_protected = false;
  bool propagate = true;
  bool validate_scoped = true;
};

// The context processing algorithm: the active context with a local context applied.
Outcome<ContextPtr> process_context(const ContextPtr& active, const Value& local,
                                    std::optional<std::string_view> base_url, Workspace& workspace,
                                    ProcessOptions options = {});

// IRI expansion of a value against a finished context; nullopt stands for null. The value must
// be a text of the document or the workspace, and so is the result.
std::optional<std::string_view> expand_iri(const Context& context, std::string_view value,
                                           bool document_relative, bool vocab,
                                           Workspace& workspace);

bool is_keyword(std::string_view value);
// "@" followed by letters only: reserved for future keywords and ignored.
bool has_keyword_form(std::string_view value);
// Whether the text starts with an IRI scheme and a colon.
bool is_absolute_iri(std::string_view value);
bool is_blank_node_id(std::string_view value);

}  // namespace rdf::jsonld
