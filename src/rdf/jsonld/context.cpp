#include "rdf/jsonld/context.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "rdf/iri.hpp"
#include "rdf/jsonld/json_text.hpp"
#include "rdf/stack_guard.hpp"

namespace rdf::jsonld {

namespace {

constexpr std::array<std::string_view, 29> kKeywords = {
    "@base",     "@container", "@context",   "@default",    "@direction", "@embed",
    "@explicit", "@graph",     "@id",        "@import",     "@included",  "@index",
    "@json",     "@language",  "@list",      "@nest",       "@none",      "@omitDefault",
    "@prefix",   "@preserve",  "@protected", "@requireAll", "@reverse",   "@set",
    "@type",     "@value",     "@version",   "@vocab",      "@propagate"};

// Chains of contexts that load further contexts stop here.
constexpr std::size_t kMaxRemoteContexts = 32;

bool ends_with_gen_delim(std::string_view iri) {
  return !iri.empty() && std::string_view(":/?#[]@").find(iri.back()) != std::string_view::npos;
}

// Resolves a reference when the base and the reference allow it; otherwise the text stays as
// written and is dropped later as not an absolute IRI.
std::string resolve_if_possible(const std::optional<std::string>& base, std::string_view value) {
  if (!base || !parse_iri_reference(value)) return std::string(value);
  return resolve_iri(*base, value);
}

class TermDefiner;

std::optional<std::string> expand_iri_with(const Context& context, std::string_view value,
                                           bool document_relative, bool vocab);
Outcome<std::optional<std::string>> expand_iri_defining(const Context& context,
                                                        std::string_view value, bool vocab,
                                                        TermDefiner& definer);

Outcome<std::shared_ptr<Context>> process(const ContextPtr& active, const Value& local,
                                          const std::optional<std::string>& base_url,
                                          Documents& documents, ProcessOptions options,
                                          std::vector<std::string> remote_contexts);

// One pass of the create-term-definition algorithm over the entries of a local context map.
class TermDefiner {
 public:
  TermDefiner(std::shared_ptr<Context> result, const Value& local,
              const std::optional<std::string>& base_url, Documents& documents,
              bool protected_default, const ProcessOptions& options,
              const std::vector<std::string>& remote_contexts)
      : result_(std::move(result)),
        local_(local),
        base_url_(base_url),
        documents_(documents),
        protected_default_(protected_default),
        options_(options),
        remote_contexts_(remote_contexts) {}

  // Defines a term of the local context unless that is done or under way.
  Status ensure_defined(std::string_view term) {
    if (!local_.contains(term)) return {};
    auto it = defined_.find(term);
    if (it != defined_.end() && it->second) return {};
    return define(std::string(term));
  }

  // A term may name others that the local context defines later, so definitions recurse once
  // per dependency; a long chain ends in an error before it exhausts the stack.
  Status define(const std::string& term);

  // Defines the terms that `term` names before `term` itself, deepest first, on a stack of its
  // own, so that chains of any length recurse no deeper than define() does for one term.
  Status define_after_dependencies(const std::string& term);

 private:
  // The undefined terms of the local context that defining `term` expands: the names its
  // definition maps to, and the prefixes of those and of the term itself.
  std::vector<std::string> undefined_dependencies(const std::string& term) const;

  Outcome<std::optional<std::string>> expand(std::string_view value, bool vocab) {
    return expand_iri_defining(*result_, value, vocab, *this);
  }
  Status define_type_keyword(const Value& value);
  // False when the reverse property has keyword form and the term is ignored.
  Outcome<bool> read_reverse(const Value& value, TermDefinition& definition);
  Status read_id(const std::string& term, const Value& value, bool simple,
                 TermDefinition& definition);
  Status read_container(const Value& value, TermDefinition& definition);
  Status read_scoped_context(const Value& value, TermDefinition& definition);
  Status read_other_entries(const std::string& term, const Value& value,
                            TermDefinition& definition);
  Status finish(const std::string& term, TermDefinition definition,
                const std::optional<TermDefinition>& previous);

  std::shared_ptr<Context> result_;
  const Value& local_;
  const std::optional<std::string>& base_url_;
  Documents& documents_;
  bool protected_default_;
  const ProcessOptions& options_;
  const std::vector<std::string>& remote_contexts_;
  std::map<std::string, bool, std::less<>> defined_;
  StackGuard stack_;
};

std::vector<std::string> TermDefiner::undefined_dependencies(const std::string& term) const {
  std::vector<std::string> found;
  auto add = [&](std::string_view name) {
    if (local_.contains(name) && !defined_.contains(name)) found.emplace_back(name);
  };
  // What expand_iri_defining ensures for a value.
  auto add_expanded = [&](std::string_view value) {
    if (is_keyword(value) || has_keyword_form(value)) return;
    add(value);
    if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
      if (value.substr(0, colon) != "_" && !value.substr(colon + 1).starts_with("//")) {
        add(value.substr(0, colon));
      }
    }
  };
  add_expanded(term);
  const Value& raw = local_[term];
  if (raw.is_string()) add_expanded(raw.as_string());
  for (std::string_view entry : {"@id", "@reverse", "@type", "@index"}) {
    if (const Value& value = raw[entry]; value.is_string()) add_expanded(value.as_string());
  }
  std::erase(found, term);
  return found;
}

Status TermDefiner::define_after_dependencies(const std::string& term) {
  struct Visit {
    std::string term;
    std::vector<std::string> dependencies;
  };
  std::vector<Visit> path;
  std::unordered_set<std::string> on_path;
  path.push_back({term, undefined_dependencies(term)});
  on_path.insert(term);
  while (!path.empty()) {
    Visit& top = path.back();
    if (!top.dependencies.empty()) {
      std::string next = std::move(top.dependencies.back());
      top.dependencies.pop_back();
      // A term already on the path closes a cycle: defining the first term meets it and reports
      // it, as the recursion alone would.
      if (on_path.contains(next)) return define(term);
      if (!defined_.contains(next)) {
        std::vector<std::string> dependencies = undefined_dependencies(next);
        on_path.insert(next);
        path.push_back({std::move(next), std::move(dependencies)});
      }
      continue;
    }
    const std::string done = std::move(top.term);
    path.pop_back();
    on_path.erase(done);
    JSONLD_TRY(define(done));
  }
  return {};
}

Status TermDefiner::define_type_keyword(const Value& value) {
  if (!value.is_object() || value.empty()) return fail("keyword redefinition", "@type");
  for (const auto& [key, entry] : value.object()) {
    if (key == "@container" && entry == "@set") continue;
    if (key == "@protected") continue;
    return fail("keyword redefinition", "@type");
  }
  return {};
}

Outcome<bool> TermDefiner::read_reverse(const Value& value, TermDefinition& definition) {
  if (value.contains("@id") || value.contains("@nest")) return fail("invalid reverse property");
  const Value& reverse = value["@reverse"];
  if (!reverse.is_string()) return fail("invalid IRI mapping", reverse.dump());
  if (has_keyword_form(reverse.as_string())) return false;
  JSONLD_ASSIGN(definition.iri, expand(reverse.as_string(), true));
  if (!definition.iri || definition.iri->find(':') == std::string::npos) {
    return fail("invalid IRI mapping", reverse.as_string());
  }
  definition.reverse = true;
  return true;
}

Status TermDefiner::read_id(const std::string& term, const Value& value, bool simple,
                            TermDefinition& definition) {
  const Value& id = value["@id"];
  if (id.is_null()) {
    definition.iri.reset();
    return {};
  }
  if (!id.is_string()) return fail("invalid IRI mapping", id.dump());
  const std::string& text = id.as_string();
  JSONLD_ASSIGN(definition.iri, expand(text, true));
  if (!definition.iri ||
      (!is_keyword(*definition.iri) && definition.iri->find(':') == std::string::npos)) {
    return fail("invalid IRI mapping", text);
  }
  if (*definition.iri == "@context") return fail("invalid keyword alias", term);
  const auto colon = term.find(':', 1);
  const bool compact_like = (colon != std::string::npos && colon + 1 < term.size()) ||
                            term.find('/') != std::string::npos;
  if (compact_like) {
    defined_[term] = true;
    JSONLD_ASSIGN(const auto expanded_term, expand(term, true));
    if (expanded_term != definition.iri) return fail("invalid IRI mapping", term);
  } else if (simple &&
             (ends_with_gen_delim(*definition.iri) || is_blank_node_id(*definition.iri))) {
    definition.prefix = true;
  }
  return {};
}

Status TermDefiner::read_container(const Value& value, TermDefinition& definition) {
  const Value& container = value["@container"];
  std::vector<std::string> entries;
  JSONLD_TRY(for_each_item(container, [&](const Value& entry) -> Status {
    static constexpr std::array<std::string_view, 7> kAllowed = {
        "@graph", "@id", "@index", "@language", "@list", "@set", "@type"};
    if (!entry.is_string() || std::ranges::find(kAllowed, entry.as_string()) == kAllowed.end()) {
      return fail("invalid container mapping", container.dump());
    }
    entries.push_back(entry.as_string());
    return {};
  }));
  auto has = [&](std::string_view k) { return std::ranges::find(entries, k) != entries.end(); };
  std::size_t others = entries.size() - (has("@set") ? 1 : 0) - (has("@graph") ? 1 : 0);
  const bool valid = has("@list")    ? entries.size() == 1
                     : has("@graph") ? others == 0 || (others == 1 && (has("@id") || has("@index")))
                                     : others <= 1;
  if (!valid || entries.empty()) return fail("invalid container mapping", container.dump());
  definition.container = std::move(entries);
  if (definition.has_container("@type")) {
    if (!definition.type) definition.type = "@id";
    if (*definition.type != "@id" && *definition.type != "@vocab") {
      return fail("invalid type mapping", *definition.type);
    }
  }
  return {};
}

Status TermDefiner::read_scoped_context(const Value& value, TermDefinition& definition) {
  auto context = std::make_shared<const Value>(value["@context"]);
  auto processed = process(
      result_, *context, base_url_, documents_,
      {.override_protected = true, .propagate = true, .validate_scoped = false}, remote_contexts_);
  if (!processed) {
    // A scoped context inside a scoped context names its failure once, not once a level.
    if (processed.error().code == "invalid scoped context")
      return std::unexpected(processed.error());
    return fail("invalid scoped context", processed.error().message());
  }
  definition.context = std::move(context);
  definition.base_url = base_url_;
  return {};
}

Status TermDefiner::read_other_entries(const std::string& term, const Value& value,
                                       TermDefinition& definition) {
  if (value.contains("@index")) {
    const Value& index = value["@index"];
    if (!definition.has_container("@index") || !index.is_string()) {
      return fail("invalid term definition", term);
    }
    JSONLD_ASSIGN(const auto expanded, expand(index.as_string(), true));
    if (!expanded || !is_absolute_iri(*expanded)) return fail("invalid term definition", term);
    definition.index = index.as_string();
  }
  if (value.contains("@context")) JSONLD_TRY(read_scoped_context(value, definition));
  if (value.contains("@language") && !value.contains("@type")) {
    const Value& language = value["@language"];
    if (!language.is_null() && !language.is_string()) return fail("invalid language mapping");
    definition.language =
        language.is_null() ? std::nullopt : std::optional<std::string>(language.as_string());
  }
  if (value.contains("@direction") && !value.contains("@type")) {
    const Value& direction = value["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      return fail("invalid base direction", direction.dump());
    }
    definition.direction =
        direction.is_null() ? std::nullopt : std::optional<std::string>(direction.as_string());
  }
  if (value.contains("@nest")) {
    const Value& nest = value["@nest"];
    if (!nest.is_string() || (is_keyword(nest.as_string()) && nest != "@nest")) {
      return fail("invalid @nest value", nest.dump());
    }
    definition.nest = nest.as_string();
  }
  if (value.contains("@prefix")) {
    if (term.find(':') != std::string::npos || term.find('/') != std::string::npos) {
      return fail("invalid term definition", term);
    }
    const Value& prefix = value["@prefix"];
    if (!prefix.is_boolean()) return fail("invalid @prefix value", prefix.dump());
    definition.prefix = prefix.as_bool();
    if (definition.prefix && definition.iri && is_keyword(*definition.iri)) {
      return fail("invalid term definition", term);
    }
  }
  static constexpr std::array<std::string_view, 11> kEntries = {
      "@id",       "@reverse", "@container", "@context",   "@direction", "@index",
      "@language", "@nest",    "@prefix",    "@protected", "@type"};
  for (const auto& [key, entry] : value.object()) {
    if (std::ranges::find(kEntries, key) == kEntries.end()) {
      return fail("invalid term definition", term);
    }
  }
  return {};
}

Status TermDefiner::finish(const std::string& term, TermDefinition definition,
                           const std::optional<TermDefinition>& previous) {
  if (!options_.override_protected && previous && previous->is_protected) {
    if (!definition.same_meaning(*previous)) return fail("protected term redefinition", term);
    definition = *previous;
  }
  result_->terms.insert_or_assign(term, std::move(definition));
  defined_[term] = true;
  return {};
}

Status TermDefiner::define(const std::string& term) {
  if (auto it = defined_.find(term); it != defined_.end()) {
    if (it->second) return {};
    return fail("cyclic IRI mapping", term);
  }
  if (stack_.exhausted()) return fail(kTooDeep, "term definitions depending on " + term);
  if (term.empty()) return fail("invalid term definition", "the empty term");
  defined_[term] = false;
  const Value& raw = local_[term];
  if (term == "@type") {
    JSONLD_TRY(define_type_keyword(raw));
  } else if (is_keyword(term)) {
    return fail("keyword redefinition", term);
  } else if (has_keyword_form(term)) {
    defined_[term] = true;
    return {};
  }
  std::optional<TermDefinition> previous;
  if (auto it = result_->terms.find(term); it != result_->terms.end()) {
    previous = std::move(it->second);
    result_->terms.erase(it);
  }
  const bool simple = raw.is_string();
  Value wrapped;
  if (raw.is_null() || simple) wrapped = Object{{"@id", raw}};
  const Value& value = raw.is_null() || simple ? wrapped : raw;
  if (!value.is_object()) return fail("invalid term definition", term);

  TermDefinition definition;
  definition.is_protected = protected_default_;
  if (value.contains("@protected")) {
    if (!value["@protected"].is_boolean()) return fail("invalid @protected value", term);
    definition.is_protected = value["@protected"].as_bool();
  }
  if (value.contains("@type")) {
    const Value& type = value["@type"];
    if (!type.is_string()) return fail("invalid type mapping", type.dump());
    JSONLD_ASSIGN(auto expanded, expand(type.as_string(), true));
    const bool allowed = expanded && (*expanded == "@id" || *expanded == "@json" ||
                                      *expanded == "@none" || *expanded == "@vocab" ||
                                      (!is_keyword(*expanded) && is_absolute_iri(*expanded)));
    if (!allowed) return fail("invalid type mapping", type.as_string());
    definition.type = std::move(expanded);
  }
  if (value.contains("@reverse")) {
    JSONLD_ASSIGN(const bool kept, read_reverse(value, definition));
    if (!kept) {
      defined_[term] = true;
      return {};
    }
    if (value.contains("@container")) {
      const Value& container = value["@container"];
      if (!container.is_null() && container != "@set" && container != "@index") {
        return fail("invalid reverse property", term);
      }
      if (container.is_string()) definition.container = {container.as_string()};
    }
    return finish(term, std::move(definition), previous);
  }
  const auto colon = term.find(':', 1);
  if (value.contains("@id") && value["@id"] != term) {
    const Value& id = value["@id"];
    if (id.is_string() && !is_keyword(id.as_string()) && has_keyword_form(id.as_string())) {
      defined_[term] = true;
      return {};
    }
    JSONLD_TRY(read_id(term, value, simple, definition));
  } else if (colon != std::string::npos) {
    const std::string prefix = term.substr(0, colon);
    JSONLD_TRY(ensure_defined(prefix));
    const TermDefinition* prefix_definition = result_->find(prefix);
    if (prefix_definition && prefix_definition->iri) {
      definition.iri = *prefix_definition->iri + term.substr(colon + 1);
    } else {
      definition.iri = term;
    }
  } else if (term.find('/') != std::string::npos) {
    defined_[term] = true;
    JSONLD_ASSIGN(definition.iri, expand(term, true));
    if (!definition.iri || !is_absolute_iri(*definition.iri)) {
      return fail("invalid IRI mapping", term);
    }
  } else if (term == "@type") {
    definition.iri = "@type";
  } else if (result_->vocab) {
    definition.iri = *result_->vocab + term;
  } else {
    return fail("invalid IRI mapping", term);
  }
  if (value.contains("@container")) JSONLD_TRY(read_container(value, definition));
  JSONLD_TRY(read_other_entries(term, value, definition));
  return finish(term, std::move(definition), previous);
}

// IRI expansion while a local context is being defined: the terms it names are defined first.
// Only vocabulary-relative expansion happens there, never document-relative.
Outcome<std::optional<std::string>> expand_iri_defining(const Context& context,
                                                        std::string_view value, bool vocab,
                                                        TermDefiner& definer) {
  if (is_keyword(value)) return std::string(value);
  if (has_keyword_form(value)) return std::nullopt;
  JSONLD_TRY(definer.ensure_defined(value));
  if (const TermDefinition* definition = context.find(value)) {
    if (definition->iri && is_keyword(*definition->iri)) return definition->iri;
    if (vocab) return definition->iri;
  }
  if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
    const std::string_view prefix = value.substr(0, colon);
    if (prefix == "_" || value.substr(colon + 1).starts_with("//")) return std::string(value);
    JSONLD_TRY(definer.ensure_defined(prefix));
  }
  return expand_iri_with(context, value, false, vocab);
}

std::optional<std::string> expand_iri_with(const Context& context, std::string_view value,
                                           bool document_relative, bool vocab) {
  if (is_keyword(value)) return std::string(value);
  if (has_keyword_form(value)) return std::nullopt;
  if (const TermDefinition* definition = context.find(value)) {
    if (definition->iri && is_keyword(*definition->iri)) return definition->iri;
    if (vocab) return definition->iri;
  }
  if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
    const std::string_view prefix = value.substr(0, colon);
    const std::string_view suffix = value.substr(colon + 1);
    if (prefix == "_" || suffix.starts_with("//")) return std::string(value);
    const TermDefinition* definition = context.find(prefix);
    if (definition && definition->iri && definition->prefix) {
      return *definition->iri + std::string(suffix);
    }
    if (is_absolute_iri(value)) return std::string(value);
  }
  if (vocab && context.vocab) return *context.vocab + std::string(value);
  if (document_relative) return resolve_if_possible(context.base, value);
  return std::string(value);
}

Status process_map(std::shared_ptr<Context>& result, const Value& map,
                   const std::optional<std::string>& base_url, Documents& documents,
                   const ProcessOptions& options, const std::vector<std::string>& remote_contexts) {
  if (map.contains("@version") && map["@version"] != 1.1) {
    return fail("invalid @version value", map["@version"].dump());
  }
  const Value* context = &map;
  Value merged;
  if (map.contains("@import")) {
    const Value& import = map["@import"];
    if (!import.is_string()) return fail("invalid @import value", import.dump());
    JSONLD_ASSIGN(const Value* document,
                  documents.load(resolve_if_possible(base_url, import.as_string())));
    if (!document->is_object() || !(*document)["@context"].is_object()) {
      return fail("invalid remote context", import.as_string());
    }
    merged = (*document)["@context"];
    if (merged.contains("@import")) return fail("invalid context entry", "@import");
    for (const auto& [key, entry] : map.object()) merged[key] = entry;
    context = &merged;
  }
  if (context->contains("@base") && remote_contexts.empty()) {
    const Value& base = (*context)["@base"];
    if (base.is_null()) {
      result->base.reset();
    } else if (base.is_string() && is_absolute_iri(base.as_string())) {
      result->base = base.as_string();
    } else if (base.is_string() && result->base) {
      result->base = resolve_if_possible(result->base, base.as_string());
    } else {
      return fail("invalid base IRI", base.dump());
    }
  }
  if (context->contains("@vocab")) {
    const Value& vocab = (*context)["@vocab"];
    if (vocab.is_null()) {
      result->vocab.reset();
    } else {
      if (!vocab.is_string()) return fail("invalid vocab mapping", vocab.dump());
      auto expanded = expand_iri(*result, vocab.as_string(), true, true);
      if (!expanded || (!is_absolute_iri(*expanded) && !is_blank_node_id(*expanded))) {
        return fail("invalid vocab mapping", vocab.as_string());
      }
      result->vocab = std::move(expanded);
    }
  }
  if (context->contains("@language")) {
    const Value& language = (*context)["@language"];
    if (!language.is_null() && !language.is_string()) return fail("invalid default language");
    result->default_language =
        language.is_null() ? std::nullopt : std::optional<std::string>(language.as_string());
  }
  if (context->contains("@direction")) {
    const Value& direction = (*context)["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      return fail("invalid base direction", direction.dump());
    }
    result->default_direction =
        direction.is_null() ? std::nullopt : std::optional<std::string>(direction.as_string());
  }
  if (context->contains("@propagate") && !(*context)["@propagate"].is_boolean()) {
    return fail("invalid @propagate value");
  }
  bool protected_default = false;
  if (context->contains("@protected")) {
    if (!(*context)["@protected"].is_boolean()) return fail("invalid @protected value");
    protected_default = (*context)["@protected"].as_bool();
  }
  TermDefiner definer(result, *context, base_url, documents, protected_default, options,
                      remote_contexts);
  static constexpr std::array<std::string_view, 8> kContextEntries = {
      "@base",      "@direction", "@import",  "@language",
      "@propagate", "@protected", "@version", "@vocab"};
  for (const auto& [key, entry] : context->object()) {
    if (std::ranges::find(kContextEntries, key) == kContextEntries.end()) {
      JSONLD_TRY(definer.define_after_dependencies(key));
    }
  }
  return {};
}

Outcome<std::shared_ptr<Context>> load_remote(const std::shared_ptr<Context>& result,
                                              const Value& reference,
                                              const std::optional<std::string>& base_url,
                                              Documents& documents, const ProcessOptions& options,
                                              std::vector<std::string> remote_contexts) {
  std::string iri = resolve_if_possible(base_url, reference.as_string());
  if (!options.validate_scoped &&
      std::ranges::find(remote_contexts, iri) != remote_contexts.end()) {
    return result;
  }
  if (remote_contexts.size() >= kMaxRemoteContexts) return fail("context overflow", iri);
  remote_contexts.push_back(iri);
  JSONLD_ASSIGN(const Value* document, documents.load(iri));
  if (!document->is_object() || !document->contains("@context")) {
    return fail("invalid remote context", iri);
  }
  return process(result, (*document)["@context"], iri, documents,
                 {.validate_scoped = options.validate_scoped}, std::move(remote_contexts));
}

Outcome<std::shared_ptr<Context>> process(const ContextPtr& active, const Value& local,
                                          const std::optional<std::string>& base_url,
                                          Documents& documents, ProcessOptions options,
                                          std::vector<std::string> remote_contexts) {
  // Scoped contexts inside term definitions process recursively.
  if (StackGuard().exhausted()) return fail(kTooDeep, "contexts nested too deeply");
  auto result = std::make_shared<Context>(*active);
  if (local.is_object() && local.contains("@propagate")) {
    if (!local["@propagate"].is_boolean()) return fail("invalid @propagate value");
    options.propagate = local["@propagate"].as_bool();
  }
  if (!options.propagate && !result->previous) result->previous = active;
  JSONLD_TRY(for_each_item(local, [&](const Value& item) -> Status {
    if (item.is_null()) {
      if (!options.override_protected && result->has_protected_terms()) {
        return fail("invalid context nullification");
      }
      auto fresh = std::make_shared<Context>();
      fresh->base = active->original_base;
      fresh->original_base = active->original_base;
      if (!options.propagate) fresh->previous = result;
      result = std::move(fresh);
    } else if (item.is_string()) {
      JSONLD_ASSIGN(result,
                    load_remote(result, item, base_url, documents, options, remote_contexts));
    } else if (item.is_object()) {
      JSONLD_TRY(process_map(result, item, base_url, documents, options, remote_contexts));
    } else {
      return fail("invalid local context", item.dump());
    }
    return {};
  }));
  return result;
}

}  // namespace

Outcome<const Value*> Documents::load(const std::string& iri) {
  if (auto it = loaded.find(iri); it != loaded.end()) return it->second.get();
  std::optional<std::string> text = loader ? loader(iri) : std::nullopt;
  if (!text) return fail("loading remote context failed", iri);
  auto parsed = parse_json(*text);
  if (!parsed) return fail("loading remote context failed", iri + ": " + parsed.error());
  auto document = std::make_shared<const Value>(std::move(*parsed));
  return loaded.emplace(iri, std::move(document)).first->second.get();
}

bool TermDefinition::has_container(std::string_view keyword) const {
  return std::ranges::find(container, keyword) != container.end();
}

bool TermDefinition::same_meaning(const TermDefinition& other) const {
  const bool same_context =
      (!context && !other.context) || (context && other.context && *context == *other.context);
  return iri == other.iri && prefix == other.prefix && reverse == other.reverse && same_context &&
         container == other.container && language == other.language &&
         direction == other.direction && index == other.index && nest == other.nest &&
         type == other.type;
}

const TermDefinition* Context::find(std::string_view term) const {
  auto it = terms.find(term);
  return it == terms.end() ? nullptr : &it->second;
}

bool Context::has_protected_terms() const {
  return std::ranges::any_of(terms, [](const auto& entry) { return entry.second.is_protected; });
}

Outcome<ContextPtr> process_context(const ContextPtr& active, const Value& local,
                                    const std::optional<std::string>& base_url,
                                    Documents& documents, ProcessOptions options) {
  JSONLD_ASSIGN(ContextPtr processed, process(active, local, base_url, documents, options, {}));
  return processed;
}

std::optional<std::string> expand_iri(const Context& context, std::string_view value,
                                      bool document_relative, bool vocab) {
  return expand_iri_with(context, value, document_relative, vocab);
}

bool is_keyword(std::string_view value) {
  if (value.empty() || value[0] != '@') return false;
  return std::ranges::find(kKeywords, value) != kKeywords.end();
}

bool has_keyword_form(std::string_view value) {
  if (value.size() < 2 || value[0] != '@') return false;
  return std::ranges::all_of(
      value.substr(1), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool is_absolute_iri(std::string_view value) {
  if (value.empty() || !std::isalpha(static_cast<unsigned char>(value[0]))) return false;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

bool is_blank_node_id(std::string_view value) {
  return value.starts_with("_:");
}

}  // namespace rdf::jsonld
