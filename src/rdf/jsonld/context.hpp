#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/json_value.hpp"

namespace rdf::jsonld {

// Fetches the document behind a context IRI, or nothing when it cannot be had. The reader gives
// none, so every remote context fails to load.
using DocumentLoader = std::function<std::optional<std::string>(std::string_view iri)>;

// The documents a run dereferenced, each parsed once.
struct Documents {
  DocumentLoader loader;
  std::map<std::string, std::shared_ptr<const Value>, std::less<>> loaded;

  // The document stays owned here for the rest of the run.
  Outcome<const Value*> load(const std::string& iri);
};

struct TermDefinition {
  std::optional<std::string> iri;  // nullopt: the term is explicitly mapped to null
  bool prefix = false;
  bool is_protected = false;
  bool reverse = false;
  std::optional<std::string> base_url;
  std::shared_ptr<const Value> context;  // the term's scoped context, if any
  std::vector<std::string> container;
  std::optional<std::optional<std::string>> language;   // set, possibly to null
  std::optional<std::optional<std::string>> direction;  // set, possibly to null
  std::optional<std::string> index;
  std::optional<std::string> nest;
  std::optional<std::string> type;

  bool has_container(std::string_view keyword) const;
  // Equal in everything but protection: a protected term may be restated unchanged.
  bool same_meaning(const TermDefinition& other) const;
};

struct Context;
using ContextPtr = std::shared_ptr<const Context>;

struct Context {
  std::optional<std::string> base;  // nullopt: no base IRI
  std::optional<std::string> original_base;
  std::optional<std::string> vocab;
  std::optional<std::string> default_language;
  std::optional<std::string> default_direction;
  ContextPtr previous;  // the context a non-propagated scoped context reverts to
  std::map<std::string, TermDefinition, std::less<>> terms;

  const TermDefinition* find(std::string_view term) const;
  bool has_protected_terms() const;
};

struct ProcessOptions {
  bool override_protected = false;
  bool propagate = true;
  bool validate_scoped = true;
};

// The context processing algorithm: the active context with a local context applied.
Outcome<ContextPtr> process_context(const ContextPtr& active, const Value& local,
                                    const std::optional<std::string>& base_url,
                                    Documents& documents, ProcessOptions options = {});

// IRI expansion of a value against a finished context; nullopt stands for null.
std::optional<std::string> expand_iri(const Context& context, std::string_view value,
                                      bool document_relative, bool vocab);

bool is_keyword(std::string_view value);
// "@" followed by letters only: reserved for future keywords and ignored.
bool has_keyword_form(std::string_view value);
// Whether the text starts with an IRI scheme and a colon.
bool is_absolute_iri(std::string_view value);
bool is_blank_node_id(std::string_view value);

}  // namespace rdf::jsonld
