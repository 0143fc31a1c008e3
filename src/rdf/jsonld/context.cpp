#include "rdf/jsonld/context.hpp"

#include <algorithm>
#include <array>

#include "rdf/iri.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/json_text.hpp"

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
                                           bool document_relative, bool vocab,
                                           TermDefiner* definer);

std::shared_ptr<Context> process(const ContextPtr& active, const Json& local,
                                 const std::optional<std::string>& base_url, Documents& documents,
                                 ProcessOptions options, std::vector<std::string> remote_contexts);

// One pass of the create-term-definition algorithm over the entries of a local context map.
class TermDefiner {
 public:
  TermDefiner(std::shared_ptr<Context> result, const Json& local,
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
  void ensure_defined(std::string_view term) {
    if (!local_.contains(term)) return;
    auto it = defined_.find(term);
    if (it != defined_.end() && it->second) return;
    define(std::string(term));
  }

  void define(const std::string& term);

 private:
  std::optional<std::string> expand(std::string_view value, bool document_relative, bool vocab) {
    return expand_iri_with(*result_, value, document_relative, vocab, this);
  }
  void define_type_keyword(const Json& value);
  // False when the reverse property has keyword form and the term is ignored.
  bool read_reverse(const Json& value, TermDefinition& definition);
  void read_id(const std::string& term, const Json& value, bool simple, TermDefinition& definition);
  void read_container(const Json& value, TermDefinition& definition);
  void read_scoped_context(const Json& value, TermDefinition& definition);
  void read_other_entries(const std::string& term, const Json& value, TermDefinition& definition);
  void finish(const std::string& term, TermDefinition definition,
              const std::optional<TermDefinition>& previous);

  std::shared_ptr<Context> result_;
  const Json& local_;
  const std::optional<std::string>& base_url_;
  Documents& documents_;
  bool protected_default_;
  const ProcessOptions& options_;
  const std::vector<std::string>& remote_contexts_;
  std::map<std::string, bool, std::less<>> defined_;
};

void TermDefiner::define_type_keyword(const Json& value) {
  if (!value.is_object() || value.empty()) fail("keyword redefinition", "@type");
  for (const auto& [key, entry] : value.items()) {
    if (key == "@container" && entry == "@set") continue;
    if (key == "@protected") continue;
    fail("keyword redefinition", "@type");
  }
}

bool TermDefiner::read_reverse(const Json& value, TermDefinition& definition) {
  if (value.contains("@id") || value.contains("@nest")) fail("invalid reverse property");
  const Json& reverse = value["@reverse"];
  if (!reverse.is_string()) fail("invalid IRI mapping", reverse.dump());
  if (has_keyword_form(reverse.get<std::string>())) return false;
  definition.iri = expand(reverse.get<std::string>(), false, true);
  if (!definition.iri || definition.iri->find(':') == std::string::npos) {
    fail("invalid IRI mapping", reverse.get<std::string>());
  }
  definition.reverse = true;
  return true;
}

void TermDefiner::read_id(const std::string& term, const Json& value, bool simple,
                          TermDefinition& definition) {
  const Json& id = value["@id"];
  if (id.is_null()) {
    definition.iri.reset();
    return;
  }
  if (!id.is_string()) fail("invalid IRI mapping", id.dump());
  const auto& text = id.get_ref<const std::string&>();
  definition.iri = expand(text, false, true);
  if (!definition.iri ||
      (!is_keyword(*definition.iri) && definition.iri->find(':') == std::string::npos)) {
    fail("invalid IRI mapping", text);
  }
  if (*definition.iri == "@context") fail("invalid keyword alias", term);
  const auto colon = term.find(':', 1);
  const bool compact_like = (colon != std::string::npos && colon + 1 < term.size()) ||
                            term.find('/') != std::string::npos;
  if (compact_like) {
    defined_[term] = true;
    if (expand(term, false, true) != definition.iri) fail("invalid IRI mapping", term);
  } else if (simple &&
             (ends_with_gen_delim(*definition.iri) || is_blank_node_id(*definition.iri))) {
    definition.prefix = true;
  }
}

void TermDefiner::read_container(const Json& value, TermDefinition& definition) {
  const Json& container = value["@container"];
  std::vector<std::string> entries;
  for (const Json& entry : container.is_array() ? container : Json::array({container})) {
    static constexpr std::array<std::string_view, 7> kAllowed = {
        "@graph", "@id", "@index", "@language", "@list", "@set", "@type"};
    if (!entry.is_string() ||
        std::ranges::find(kAllowed, entry.get<std::string>()) == kAllowed.end()) {
      fail("invalid container mapping", container.dump());
    }
    entries.push_back(entry.get<std::string>());
  }
  auto has = [&](std::string_view k) { return std::ranges::find(entries, k) != entries.end(); };
  std::size_t others = entries.size() - (has("@set") ? 1 : 0) - (has("@graph") ? 1 : 0);
  const bool valid = has("@list")    ? entries.size() == 1
                     : has("@graph") ? others == 0 || (others == 1 && (has("@id") || has("@index")))
                                     : others <= 1;
  if (!valid || entries.empty()) fail("invalid container mapping", container.dump());
  definition.container = std::move(entries);
  if (definition.has_container("@type")) {
    if (!definition.type) definition.type = "@id";
    if (*definition.type != "@id" && *definition.type != "@vocab") {
      fail("invalid type mapping", *definition.type);
    }
  }
}

void TermDefiner::read_scoped_context(const Json& value, TermDefinition& definition) {
  auto context = std::make_shared<const Json>(value["@context"]);
  try {
    process(result_, *context, base_url_, documents_,
            {.override_protected = true, .propagate = true, .validate_scoped = false},
            remote_contexts_);
  } catch (const Error& error) {
    fail("invalid scoped context", error.message());
  }
  definition.context = std::move(context);
  definition.base_url = base_url_;
}

void TermDefiner::read_other_entries(const std::string& term, const Json& value,
                                     TermDefinition& definition) {
  if (value.contains("@index")) {
    const Json& index = value["@index"];
    if (!definition.has_container("@index") || !index.is_string()) {
      fail("invalid term definition", term);
    }
    auto expanded = expand(index.get<std::string>(), false, true);
    if (!expanded || !is_absolute_iri(*expanded)) fail("invalid term definition", term);
    definition.index = index.get<std::string>();
  }
  if (value.contains("@context")) read_scoped_context(value, definition);
  if (value.contains("@language") && !value.contains("@type")) {
    const Json& language = value["@language"];
    if (!language.is_null() && !language.is_string()) fail("invalid language mapping");
    definition.language =
        language.is_null() ? std::nullopt : std::optional<std::string>(language.get<std::string>());
  }
  if (value.contains("@direction") && !value.contains("@type")) {
    const Json& direction = value["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      fail("invalid base direction", direction.dump());
    }
    definition.direction = direction.is_null()
                               ? std::nullopt
                               : std::optional<std::string>(direction.get<std::string>());
  }
  if (value.contains("@nest")) {
    const Json& nest = value["@nest"];
    if (!nest.is_string() || (is_keyword(nest.get<std::string>()) && nest != "@nest")) {
      fail("invalid @nest value", nest.dump());
    }
    definition.nest = nest.get<std::string>();
  }
  if (value.contains("@prefix")) {
    if (term.find(':') != std::string::npos || term.find('/') != std::string::npos) {
      fail("invalid term definition", term);
    }
    const Json& prefix = value["@prefix"];
    if (!prefix.is_boolean()) fail("invalid @prefix value", prefix.dump());
    definition.prefix = prefix.get<bool>();
    if (definition.prefix && definition.iri && is_keyword(*definition.iri)) {
      fail("invalid term definition", term);
    }
  }
  static constexpr std::array<std::string_view, 11> kEntries = {
      "@id",       "@reverse", "@container", "@context",   "@direction", "@index",
      "@language", "@nest",    "@prefix",    "@protected", "@type"};
  for (const auto& [key, entry] : value.items()) {
    if (std::ranges::find(kEntries, key) == kEntries.end()) fail("invalid term definition", term);
  }
}

void TermDefiner::finish(const std::string& term, TermDefinition definition,
                         const std::optional<TermDefinition>& previous) {
  if (!options_.override_protected && previous && previous->is_protected) {
    if (!definition.same_meaning(*previous)) fail("protected term redefinition", term);
    definition = *previous;
  }
  result_->terms.insert_or_assign(term, std::move(definition));
  defined_[term] = true;
}

void TermDefiner::define(const std::string& term) {
  if (auto it = defined_.find(term); it != defined_.end()) {
    if (it->second) return;
    fail("cyclic IRI mapping", term);
  }
  if (term.empty()) fail("invalid term definition", "the empty term");
  defined_[term] = false;
  const Json& raw = local_[term];
  if (term == "@type") {
    define_type_keyword(raw);
  } else if (is_keyword(term)) {
    fail("keyword redefinition", term);
  } else if (has_keyword_form(term)) {
    defined_[term] = true;
    return;
  }
  std::optional<TermDefinition> previous;
  if (auto it = result_->terms.find(term); it != result_->terms.end()) {
    previous = std::move(it->second);
    result_->terms.erase(it);
  }
  const bool simple = raw.is_string();
  const Json value = raw.is_null() ? Json{{"@id", nullptr}} : simple ? Json{{"@id", raw}} : raw;
  if (!value.is_object()) fail("invalid term definition", term);

  TermDefinition definition;
  definition.is_protected = protected_default_;
  if (value.contains("@protected")) {
    if (!value["@protected"].is_boolean()) fail("invalid @protected value", term);
    definition.is_protected = value["@protected"].get<bool>();
  }
  if (value.contains("@type")) {
    const Json& type = value["@type"];
    if (!type.is_string()) fail("invalid type mapping", type.dump());
    auto expanded = expand(type.get<std::string>(), false, true);
    const bool allowed = expanded && (*expanded == "@id" || *expanded == "@json" ||
                                      *expanded == "@none" || *expanded == "@vocab" ||
                                      (!is_keyword(*expanded) && is_absolute_iri(*expanded)));
    if (!allowed) fail("invalid type mapping", type.get<std::string>());
    definition.type = std::move(expanded);
  }
  if (value.contains("@reverse")) {
    if (!read_reverse(value, definition)) {
      defined_[term] = true;
      return;
    }
    if (value.contains("@container")) {
      const Json& container = value["@container"];
      if (!container.is_null() && container != "@set" && container != "@index") {
        fail("invalid reverse property", term);
      }
      if (container.is_string()) definition.container = {container.get<std::string>()};
    }
    return finish(term, std::move(definition), previous);
  }
  const auto colon = term.find(':', 1);
  if (value.contains("@id") && value["@id"] != term) {
    const Json& id = value["@id"];
    if (id.is_string() && !is_keyword(id.get<std::string>()) &&
        has_keyword_form(id.get<std::string>())) {
      defined_[term] = true;
      return;
    }
    read_id(term, value, simple, definition);
  } else if (colon != std::string::npos) {
    const std::string prefix = term.substr(0, colon);
    ensure_defined(prefix);
    const TermDefinition* prefix_definition = result_->find(prefix);
    if (prefix_definition && prefix_definition->iri) {
      definition.iri = *prefix_definition->iri + term.substr(colon + 1);
    } else {
      definition.iri = term;
    }
  } else if (term.find('/') != std::string::npos) {
    defined_[term] = true;
    definition.iri = expand(term, false, true);
    if (!definition.iri || !is_absolute_iri(*definition.iri)) fail("invalid IRI mapping", term);
  } else if (term == "@type") {
    definition.iri = "@type";
  } else if (result_->vocab) {
    definition.iri = *result_->vocab + term;
  } else {
    fail("invalid IRI mapping", term);
  }
  if (value.contains("@container")) read_container(value, definition);
  read_other_entries(term, value, definition);
  finish(term, std::move(definition), previous);
}

std::optional<std::string> expand_iri_with(const Context& context, std::string_view value,
                                           bool document_relative, bool vocab,
                                           TermDefiner* definer) {
  if (is_keyword(value)) return std::string(value);
  if (has_keyword_form(value)) return std::nullopt;
  if (definer) definer->ensure_defined(value);
  if (const TermDefinition* definition = context.find(value)) {
    if (definition->iri && is_keyword(*definition->iri)) return definition->iri;
    if (vocab) return definition->iri;
  }
  if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
    const std::string_view prefix = value.substr(0, colon);
    const std::string_view suffix = value.substr(colon + 1);
    if (prefix == "_" || suffix.starts_with("//")) return std::string(value);
    if (definer) definer->ensure_defined(prefix);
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

void process_map(std::shared_ptr<Context>& result, const Json& map,
                 const std::optional<std::string>& base_url, Documents& documents,
                 const ProcessOptions& options, const std::vector<std::string>& remote_contexts) {
  if (map.contains("@version") && map["@version"] != 1.1) {
    fail("invalid @version value", map["@version"].dump());
  }
  const Json* context = &map;
  Json merged;
  if (map.contains("@import")) {
    const Json& import = map["@import"];
    if (!import.is_string()) fail("invalid @import value", import.dump());
    const Json& document = documents.load(resolve_if_possible(base_url, import.get<std::string>()));
    if (!document.is_object() || !document.contains("@context") ||
        !document["@context"].is_object()) {
      fail("invalid remote context", import.get<std::string>());
    }
    merged = document["@context"];
    if (merged.contains("@import")) fail("invalid context entry", "@import");
    for (const auto& [key, entry] : map.items()) merged[key] = entry;
    context = &merged;
  }
  if (context->contains("@base") && remote_contexts.empty()) {
    const Json& base = (*context)["@base"];
    if (base.is_null()) {
      result->base.reset();
    } else if (base.is_string() && is_absolute_iri(base.get<std::string>())) {
      result->base = base.get<std::string>();
    } else if (base.is_string() && result->base) {
      result->base = resolve_if_possible(result->base, base.get<std::string>());
    } else {
      fail("invalid base IRI", base.dump());
    }
  }
  if (context->contains("@vocab")) {
    const Json& vocab = (*context)["@vocab"];
    if (vocab.is_null()) {
      result->vocab.reset();
    } else {
      if (!vocab.is_string()) fail("invalid vocab mapping", vocab.dump());
      auto expanded = expand_iri(*result, vocab.get<std::string>(), true, true);
      if (!expanded || (!is_absolute_iri(*expanded) && !is_blank_node_id(*expanded))) {
        fail("invalid vocab mapping", vocab.get<std::string>());
      }
      result->vocab = std::move(expanded);
    }
  }
  if (context->contains("@language")) {
    const Json& language = (*context)["@language"];
    if (!language.is_null() && !language.is_string()) fail("invalid default language");
    result->default_language =
        language.is_null() ? std::nullopt : std::optional<std::string>(language.get<std::string>());
  }
  if (context->contains("@direction")) {
    const Json& direction = (*context)["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      fail("invalid base direction", direction.dump());
    }
    result->default_direction = direction.is_null()
                                    ? std::nullopt
                                    : std::optional<std::string>(direction.get<std::string>());
  }
  if (context->contains("@propagate") && !(*context)["@propagate"].is_boolean()) {
    fail("invalid @propagate value");
  }
  bool protected_default = false;
  if (context->contains("@protected")) {
    if (!(*context)["@protected"].is_boolean()) fail("invalid @protected value");
    protected_default = (*context)["@protected"].get<bool>();
  }
  TermDefiner definer(result, *context, base_url, documents, protected_default, options,
                      remote_contexts);
  static constexpr std::array<std::string_view, 8> kContextEntries = {
      "@base",      "@direction", "@import",  "@language",
      "@propagate", "@protected", "@version", "@vocab"};
  for (const auto& [key, entry] : context->items()) {
    if (std::ranges::find(kContextEntries, key) == kContextEntries.end()) definer.define(key);
  }
}

std::shared_ptr<Context> load_remote(const std::shared_ptr<Context>& result, const Json& reference,
                                     const std::optional<std::string>& base_url,
                                     Documents& documents, const ProcessOptions& options,
                                     std::vector<std::string> remote_contexts) {
  std::string iri = resolve_if_possible(base_url, reference.get<std::string>());
  if (!options.validate_scoped &&
      std::ranges::find(remote_contexts, iri) != remote_contexts.end()) {
    return result;
  }
  if (remote_contexts.size() >= kMaxRemoteContexts) fail("context overflow", iri);
  remote_contexts.push_back(iri);
  const Json& document = documents.load(iri);
  if (!document.is_object() || !document.contains("@context")) {
    fail("invalid remote context", iri);
  }
  return process(result, document["@context"], iri, documents,
                 {.validate_scoped = options.validate_scoped}, std::move(remote_contexts));
}

std::shared_ptr<Context> process(const ContextPtr& active, const Json& local,
                                 const std::optional<std::string>& base_url, Documents& documents,
                                 ProcessOptions options, std::vector<std::string> remote_contexts) {
  auto result = std::make_shared<Context>(*active);
  if (local.is_object() && local.contains("@propagate")) {
    if (!local["@propagate"].is_boolean()) fail("invalid @propagate value");
    options.propagate = local["@propagate"].get<bool>();
  }
  if (!options.propagate && !result->previous) result->previous = active;
  for (const Json& item : local.is_array() ? local : Json::array({local})) {
    if (item.is_null()) {
      if (!options.override_protected && result->has_protected_terms()) {
        fail("invalid context nullification");
      }
      auto fresh = std::make_shared<Context>();
      fresh->base = active->original_base;
      fresh->original_base = active->original_base;
      if (!options.propagate) fresh->previous = result;
      result = std::move(fresh);
    } else if (item.is_string()) {
      result = load_remote(result, item, base_url, documents, options, remote_contexts);
    } else if (item.is_object()) {
      process_map(result, item, base_url, documents, options, remote_contexts);
    } else {
      fail("invalid local context", item.dump());
    }
  }
  return result;
}

}  // namespace

const Json& Documents::load(const std::string& iri) {
  if (auto it = loaded.find(iri); it != loaded.end()) return *it->second;
  std::optional<std::string> text = loader ? loader(iri) : std::nullopt;
  if (!text) fail("loading remote context failed", iri);
  auto parsed = parse_json(*text);
  if (!parsed) fail("loading remote context failed", iri + ": " + parsed.error());
  auto document = std::make_shared<const Json>(std::move(*parsed));
  return *loaded.emplace(iri, std::move(document)).first->second;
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

ContextPtr process_context(const ContextPtr& active, const Json& local,
                           const std::optional<std::string>& base_url, Documents& documents,
                           ProcessOptions options, std::vector<std::string> remote_contexts) {
  return process(active, local, base_url, documents, options, std::move(remote_contexts));
}

std::optional<std::string> expand_iri(const Context& context, std::string_view value,
                                      bool document_relative, bool vocab) {
  return expand_iri_with(context, value, document_relative, vocab, nullptr);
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
