/*
 * Processes JSON-LD local contexts into new Context objects, each derived from the active one.
 * process walks the items of a local context: null resets, a string loads a remote context through
 * load_remote, and an object goes to process_map, which reads the context-wide entries and then
 * hands every other key to a TermDefiner. The definer defines the terms of one map, defining each
 * term's dependencies first. Its defined_ map tells an unfinished definition from a finished one,
 * which is how cycles are caught. All of these calls share one Workspace, which holds resolved
 * strings, loads documents, numbers contexts and checks their growth.
 */
#include "rdf/jsonld/context.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rdf/iri.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"

namespace rdf::jsonld {

namespace {

// Chains of contexts that load further contexts stop here.
constexpr std::size_t kMaxRemoteContexts = 32;

// A shared null returned by reference for the entries a string or null definition lacks; being
// static, the reference outlives each call.
constexpr Value kNull;

using RemoteContexts = std::vector<std::string_view>;

bool ends_with_gen_delim(std::string_view iri) {
  return !iri.empty() && std::string_view(":/?#[]@").find(iri.back()) != std::string_view::npos;
}

// Resolves a reference when the base and the reference allow it; otherwise the text stays as
// written and is dropped later as not an absolute IRI.
std::string_view resolve_if_possible(std::optional<std::string_view> base, std::string_view value,
                                     Workspace& workspace) {
  // The resolved result goes through workspace.strings().keep, and the view that call returns is
  // what callers hold.
  if (!base || !parse_iri_reference(value)) return value;
  return workspace.strings().keep(resolve_iri(*base, value));
}

// The entries of a term definition: an object's members, or a string or null standing for an
// object whose only entry is "@id".
class DefinitionEntries {
 public:
  // Holds a reference only, so the Value must outlive this object.
  explicit DefinitionEntries(const Value& raw) : raw_(raw) {}

  bool simple() const { return !raw_.is_object(); }
  bool contains(std::string_view key) const { return simple() ? key == "@id" : raw_.contains(key); }
  const Value& operator[](std::string_view key) const {
    if (!simple()) return raw_[key];
    return key == "@id" ? raw_ : kNull;
  }
  // The names of the entries an object lists; a string or null lists only "@id".
  std::span<const Member> members() const {
    // An empty span for a simple definition means read_other_entries finds no unknown entry to
    // reject.
    return simple() ? std::span<const Member>() : raw_.object();
  }

 private:
  const Value& raw_;
};

// Declared ahead because expand_iri_defining and TermDefiner each use the other.
class TermDefiner;

std::optional<std::string_view> expand_iri_with(const Context& context, std::string_view value,
                                                bool document_relative, bool vocab,
                                                Workspace& workspace);
Outcome<std::optional<std::string_view>> expand_iri_defining(const Context& context,
                                                             std::string_view value, bool vocab,
                                                             TermDefiner& definer);

Outcome<std::shared_ptr<Context>> process(const ContextPtr& active, const Value& local,
                                          std::optional<std::string_view> base_url,
                                          Workspace& workspace, ProcessOptions options,
                                          RemoteContexts remote_contexts);

// One pass of the create-term-definition algorithm over the entries of a local context map.
class TermDefiner {
 public:
  // local, options and remote_contexts are held by reference and must outlive the definer;
  // process_map keeps all three alive for the definer's whole life.
  TermDefiner(std::shared_ptr<Context> result, const Value& local,
              std::optional<std::string_view> base_url, Workspace& workspace,
              bool protected_default, const ProcessOptions& options,
              const RemoteContexts& remote_contexts)
      : result_(std::move(result)),
        local_(local),
        base_url_(base_url),
        workspace_(workspace),
        protected_default_(protected_default),
        options_(options),
        remote_contexts_(remote_contexts) {}

  Workspace& workspace() { return workspace_; }

  // Defines a term of the local context unless that is done or under way.
  Status ensure_defined(std::string_view term) {
    // Terms not named in this local context need no definition here; any earlier definition came
    // with the context that result_ was derived from.
    if (!local_.contains(term)) return {};
    auto it = defined_.find(term);
    // A term marked false is still being defined, and calling define on it reports the cycle.
    if (it != defined_.end() && it->second) return {};
    return define(term);
  }

  // A term may name others that the local context defines later, so definitions recurse once
  // per dependency; a long chain ends in an error before it exhausts the stack.
  Status define(std::string_view term);

  // Defines the terms that `term` names before `term` itself, deepest first, on a stack of its
  // own, so that chains of any length recurse no deeper than define() does for one term.
  Status define_after_dependencies(std::string_view term);

 private:
  // The undefined terms of the local context that defining `term` expands: the names its
  // definition maps to, and the prefixes of those and of the term itself.
  std::vector<std::string_view> undefined_dependencies(std::string_view term) const;

  // Expands against result_, the context under construction, so terms defined earlier in this pass
  // already count.
  Outcome<std::optional<std::string_view>> expand(std::string_view value, bool vocab) {
    return expand_iri_defining(*result_, value, vocab, *this);
  }
  Status define_type_keyword(const Value& value);
  // False when the reverse property has keyword form and the term is ignored.
  Outcome<bool> read_reverse(const DefinitionEntries& value, TermDefinition& definition);
  Status read_id(std::string_view term, const DefinitionEntries& value, TermDefinition& definition);
  Status read_container(const DefinitionEntries& value, TermDefinition& definition);
  Status read_scoped_context(const DefinitionEntries& value, TermDefinition& definition);
  Status read_other_entries(std::string_view term, const DefinitionEntries& value,
                            TermDefinition& definition);
  Status finish(std::string_view term, TermDefinition definition,
                const std::optional<TermDefinition>& previous);

  std::shared_ptr<Context> result_;
  const Value& local_;
  std::optional<std::string_view> base_url_;
  Workspace& workspace_;
  bool protected_default_;
  const ProcessOptions& options_;
  const RemoteContexts& remote_contexts_;
  // Absent means not started, false means under way and true means finished or deliberately
  // ignored.
  std::unordered_map<std::string_view, bool> defined_;
  // Checked at each call to define to bound how deep definitions recurse.
  StackGuard stack_;
};

// Mirrors what expand_iri_defining would define. For "foaf:name" with "@id": "schema:name", the
// result is foaf, schema:name and schema, each only if this context lists it and it is not yet
// started.
std::vector<std::string_view> TermDefiner::undefined_dependencies(std::string_view term) const {
  std::vector<std::string_view> found;
  auto add = [&](std::string_view name) {
    if (local_.contains(name) && !defined_.contains(name)) found.push_back(name);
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
  // The same entries define() expands, so each of their terms is defined before the term that uses
  // it.
  for (std::string_view entry : {"@id", "@reverse", "@type", "@index"}) {
    if (const Value& value = raw[entry]; value.is_string()) add_expanded(value.as_string());
  }
  // A term always lists itself through add_expanded(term); it is dropped here so that it does not
  // close a cycle with itself.
  std::erase(found, term);
  return found;
}

// A depth-first walk on an explicit path, defining each term only after its dependencies. If a
// maps to "b:x", b to "c:y" and c to an IRI, the path grows a, b, c, and the definitions run c, b,
// a. Each define then finds its dependencies finished, so the call stack stays shallow however
// long the chain is.
Status TermDefiner::define_after_dependencies(std::string_view term) {
  struct Visit {
    std::string_view term;
    std::vector<std::string_view> dependencies;
  };
  std::vector<Visit> path;
  std::unordered_set<std::string_view> on_path;
  path.push_back({term, undefined_dependencies(term)});
  on_path.insert(term);
  while (!path.empty()) {
    Visit& top = path.back();
    if (!top.dependencies.empty()) {
      const std::string_view next = top.dependencies.back();
      top.dependencies.pop_back();
      // A term already on the path closes a cycle: defining the first term meets it and reports
      // it, as the recursion alone would.
      if (on_path.contains(next)) return define(term);
      // Skips a dependency already defined by an earlier step of this walk or by an earlier key of
      // the map.
      if (!defined_.contains(next)) {
        std::vector<std::string_view> dependencies = undefined_dependencies(next);
        on_path.insert(next);
        path.push_back({next, std::move(dependencies)});
      }
      continue;
    }
    const std::string_view done = top.term;
    path.pop_back();
    on_path.erase(done);
    // define returns at once for a term that was already defined as another key's dependency.
    VB_TRY(define(done));
  }
  return {};
}

// "@type" may only be redefined as a non-empty object whose entries are "@container": "@set" or
// "@protected". {"@container": "@set"} passes, while {"@id": "x"} or a string fails.
Status TermDefiner::define_type_keyword(const Value& value) {
  if (!value.is_object() || value.empty()) return fail("keyword redefinition", "@type");
  for (const auto& [key, entry] : value.object()) {
    if (key == "@container" && entry == "@set") continue;
    if (key == "@protected") continue;
    return fail("keyword redefinition", "@type");
  }
  return {};
}

Outcome<bool> TermDefiner::read_reverse(const DefinitionEntries& value,
                                        TermDefinition& definition) {
  // A reverse property may not also carry "@id" or "@nest".
  if (value.contains("@id") || value.contains("@nest")) return fail("invalid reverse property");
  const Value& reverse = value["@reverse"];
  if (!reverse.is_string()) return fail("invalid IRI mapping", reverse.dump());
  // A keyword-form value such as "@foo" makes define ignore the whole term.
  if (has_keyword_form(reverse.as_string())) return false;
  definition.iri = VB_TRY(expand(reverse.as_string(), true));
  // The expansion must contain ':'. A bare "rel" with no @vocab comes back unchanged and fails.
  if (!definition.iri || definition.iri->find(':') == std::string_view::npos) {
    return fail("invalid IRI mapping", std::string(reverse.as_string()));
  }
  definition.reverse = true;
  return true;
}

Status TermDefiner::read_id(std::string_view term, const DefinitionEntries& value,
                            TermDefinition& definition) {
  const Value& id = value["@id"];
  // An explicit null @id leaves the term defined with no IRI mapping.
  if (id.is_null()) {
    definition.iri.reset();
    return {};
  }
  if (!id.is_string()) return fail("invalid IRI mapping", id.dump());
  const std::string_view text = id.as_string();
  definition.iri = VB_TRY(expand(text, true));
  // The result must be a keyword alias or contain ':'.
  if (!definition.iri ||
      (!is_keyword(*definition.iri) && definition.iri->find(':') == std::string_view::npos)) {
    return fail("invalid IRI mapping", std::string(text));
  }
  if (*definition.iri == "@context") return fail("invalid keyword alias", std::string(term));
  // The search starts at 1 and needs text after the colon, so ":x" and "ex:" are not compact-like
  // by their colon.
  const auto colon = term.find(':', 1);
  const bool compact_like = (colon != std::string_view::npos && colon + 1 < term.size()) ||
                            term.find('/') != std::string_view::npos;
  if (compact_like) {
    defined_[term] = true;
    const auto expanded_term = VB_TRY(expand(term, true));
    if (expanded_term != definition.iri) return fail("invalid IRI mapping", std::string(term));
  } else if (value.simple() &&
             (ends_with_gen_delim(*definition.iri) || is_blank_node_id(*definition.iri))) {
    definition.prefix = true;
  }
  return {};
}

std::uint8_t container_bit(std::string_view keyword) {
  if (keyword == "@graph") return kGraphContainer;
  if (keyword == "@id") return kIdContainer;
  if (keyword == "@index") return kIndexContainer;
  if (keyword == "@language") return kLanguageContainer;
  if (keyword == "@list") return kListContainer;
  if (keyword == "@set") return kSetContainer;
  if (keyword == "@type") return kTypeContainer;
  // 0 marks an unknown container keyword, which read_container rejects.
  return 0;
}

Status TermDefiner::read_container(const DefinitionEntries& value, TermDefinition& definition) {
  const Value& container = value["@container"];
  std::uint8_t bits = 0;
  std::size_t entries = 0;
  VB_TRY(for_each_item(container, [&](const Value& entry) -> Status {
    const std::uint8_t bit = entry.is_string() ? container_bit(entry.as_string()) : 0;
    if (bit == 0) return fail("invalid container mapping", container.dump());
    bits |= bit;
    ++entries;
    return {};
  }));
  auto has = [&](std::uint8_t bit) { return (bits & bit) != 0; };
  // entries counts every listed item and is at least the number of distinct bits set, so
  // subtracting the two flags never goes below zero.
  const std::size_t others =
      entries - (has(kSetContainer) ? 1 : 0) - (has(kGraphContainer) ? 1 : 0);
  // "@list" must stand alone. "@graph" allows "@set" plus at most one of "@id" or "@index".
  // Otherwise at most one keyword besides "@set" may appear. ["@graph","@id","@set"] leaves others
  // at 1 and passes, while ["@language","@index"] leaves 2 and fails.
  const bool valid =
      has(kListContainer) ? entries == 1
      : has(kGraphContainer)
          ? others == 0 || (others == 1 && (has(kIdContainer) || has(kIndexContainer)))
          : others <= 1;
  // An empty array gives zero entries and fails as well.
  if (!valid || entries == 0) return fail("invalid container mapping", container.dump());
  definition.containers = bits;
  if (definition.has_container(kTypeContainer)) {
    // "@type" was read before this in define, so an explicit type is already set here and only a
    // missing one defaults to "@id".
    if (!definition.type) definition.type = "@id";
    if (*definition.type != "@id" && *definition.type != "@vocab") {
      return fail("invalid type mapping", std::string(*definition.type));
    }
  }
  return {};
}

Status TermDefiner::read_scoped_context(const DefinitionEntries& value,
                                        TermDefinition& definition) {
  const Value context = value["@context"];
  // The scoped context is processed only to check it, and the result is discarded. validate_scoped
  // false lets load_remote skip a remote context already on the chain, so a context that refers
  // back to itself does not recurse forever.
  auto processed = process(
      result_, context, base_url_, workspace_,
      {.override_protected = true, .propagate = true, .validate_scoped = false}, remote_contexts_);
  if (!processed) {
    // A scoped context inside a scoped context names its failure once, not once a level; so
    // does a context that outgrows the document.
    if (processed.error().code == "invalid scoped context" ||
        processed.error().code == "context amplification limit exceeded") {
      return std::unexpected(processed.error());
    }
    return fail("invalid scoped context", processed.error().message());
  }
  // Only the raw context and the base URL it was read under are stored.
  definition.context = context;
  definition.base_url = base_url_;
  return {};
}

Status TermDefiner::read_other_entries(std::string_view term, const DefinitionEntries& value,
                                       TermDefinition& definition) {
  if (value.contains("@index")) {
    const Value& index = value["@index"];
    // "@index" needs an "@index" container and must expand, vocabulary-relative, to an absolute
    // IRI; the text is stored as written.
    if (!definition.has_container(kIndexContainer) || !index.is_string()) {
      return fail("invalid term definition", std::string(term));
    }
    const auto expanded = VB_TRY(expand(index.as_string(), true));
    if (!expanded || !is_absolute_iri(*expanded)) {
      return fail("invalid term definition", std::string(term));
    }
    definition.index = index.as_string();
  }
  if (value.contains("@context")) VB_TRY(read_scoped_context(value, definition));
  // "@language" and "@direction" are ignored on a term that has "@type".
  if (value.contains("@language") && !value.contains("@type")) {
    const Value& language = value["@language"];
    if (!language.is_null() && !language.is_string()) return fail("invalid language mapping");
    definition.language =
        language.is_null() ? std::nullopt : std::optional<std::string_view>(language.as_string());
  }
  if (value.contains("@direction") && !value.contains("@type")) {
    const Value& direction = value["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      return fail("invalid base direction", direction.dump());
    }
    definition.direction =
        direction.is_null() ? std::nullopt : std::optional<std::string_view>(direction.as_string());
  }
  if (value.contains("@nest")) {
    const Value& nest = value["@nest"];
    // Any string passes except keywords other than "@nest" itself.
    if (!nest.is_string() || (is_keyword(nest.as_string()) && nest != "@nest")) {
      return fail("invalid @nest value", nest.dump());
    }
    definition.nest = nest.as_string();
  }
  if (value.contains("@prefix")) {
    // Terms containing ':' or '/' may not set "@prefix" at all.
    if (term.find(':') != std::string_view::npos || term.find('/') != std::string_view::npos) {
      return fail("invalid term definition", std::string(term));
    }
    const Value& prefix = value["@prefix"];
    if (!prefix.is_boolean()) return fail("invalid @prefix value", prefix.dump());
    definition.prefix = prefix.as_bool();
    if (definition.prefix && definition.iri && is_keyword(*definition.iri)) {
      return fail("invalid term definition", std::string(term));
    }
  }
  static constexpr std::array<std::string_view, 11> kEntries = {
      "@id",       "@reverse", "@container", "@context",   "@direction", "@index",
      "@language", "@nest",    "@prefix",    "@protected", "@type"};
  // Any entry outside the eleven known ones makes the definition invalid.
  for (const auto& [key, entry] : value.members()) {
    if (std::ranges::find(kEntries, key) == kEntries.end()) {
      return fail("invalid term definition", std::string(term));
    }
  }
  return {};
}

Status TermDefiner::finish(std::string_view term, TermDefinition definition,
                           const std::optional<TermDefinition>& previous) {
  // A protected term may be redefined only with the same meaning, and then the old definition
  // stays exactly as it was, protection included.
  if (!options_.override_protected && previous && previous->is_protected) {
    if (!definition.same_meaning(*previous)) {
      return fail("protected term redefinition", std::string(term));
    }
    definition = *previous;
  }
  result_->define(term, std::move(definition));
  // Recorded as finished only after it is stored, so cycle checks during the definition see it as
  // under way.
  defined_[term] = true;
  return workspace_.check_context_growth();
}

// Checks run in a fixed order: cycle, depth, empty term, keyword, previous definition, shape, then
// "@protected", "@type" and "@reverse". The IRI is found from "@id", from a prefix, from '/' or
// from @vocab. "@container", the other entries and finish come last.
Status TermDefiner::define(std::string_view term) {
  if (auto it = defined_.find(term); it != defined_.end()) {
    if (it->second) return {};
    return fail("cyclic IRI mapping", std::string(term));
  }
  if (stack_.exhausted()) {
    return fail(kTooDeep, "term definitions depending on " + std::string(term));
  }
  if (term.empty()) return fail("invalid term definition", "the empty term");
  // Marked under way before anything is expanded, so a dependency that leads back here hits the
  // cycle check.
  defined_[term] = false;
  const Value& raw = local_[term];
  if (term == "@type") {
    VB_TRY(define_type_keyword(raw));
  } else if (is_keyword(term)) {
    return fail("keyword redefinition", std::string(term));
  } else if (has_keyword_form(term)) {
    defined_[term] = true;
    return {};
  }
  std::optional<TermDefinition> previous;
  if (const TermDefinition* defined = result_->find(term)) {
    previous = *defined;
    // Removed so that expansions made during this definition, such as the compact-form check in
    // read_id, don't go through the old definition; finish compares against the saved copy.
    result_->remove(term);
  }
  if (!raw.is_object() && !raw.is_null() && !raw.is_string()) {
    return fail("invalid term definition", std::string(term));
  }
  const DefinitionEntries value(raw);

  TermDefinition definition;
  // Starts from the map-wide "@protected", which the term's own entry overrides.
  definition.is_protected = protected_default_;
  if (value.contains("@protected")) {
    if (!value["@protected"].is_boolean()) {
      return fail("invalid @protected value", std::string(term));
    }
    definition.is_protected = value["@protected"].as_bool();
  }
  if (value.contains("@type")) {
    const Value& type = value["@type"];
    if (!type.is_string()) return fail("invalid type mapping", type.dump());
    auto expanded = VB_TRY(expand(type.as_string(), true));
    // "xsd:integer" with xsd defined passes as an absolute IRI; other keywords and relative
    // results fail.
    const bool allowed = expanded && (*expanded == "@id" || *expanded == "@json" ||
                                      *expanded == "@none" || *expanded == "@vocab" ||
                                      (!is_keyword(*expanded) && is_absolute_iri(*expanded)));
    if (!allowed) return fail("invalid type mapping", std::string(type.as_string()));
    definition.type = expanded;
  }
  if (value.contains("@reverse")) {
    const bool kept = VB_TRY(read_reverse(value, definition));
    if (!kept) {
      defined_[term] = true;
      return {};
    }
    if (value.contains("@container")) {
      const Value& container = value["@container"];
      // A reverse property allows only null, "@set" or "@index" as its container.
      if (!container.is_null() && container != "@set" && container != "@index") {
        return fail("invalid reverse property", std::string(term));
      }
      if (container.is_string()) definition.containers = container_bit(container.as_string());
    }
    return finish(term, std::move(definition), previous);
  }
  const auto colon = term.find(':', 1);
  if (value.contains("@id") && value["@id"] != term) {
    const Value& id = value["@id"];
    // An id of keyword form that is no keyword makes the term ignored.
    if (id.is_string() && !is_keyword(id.as_string()) && has_keyword_form(id.as_string())) {
      defined_[term] = true;
      return {};
    }
    VB_TRY(read_id(term, value, definition));
  } else if (colon != std::string_view::npos) {
    const std::string_view prefix = term.substr(0, colon);
    VB_TRY(ensure_defined(prefix));
    const TermDefinition* prefix_definition = result_->find(prefix);
    if (prefix_definition && prefix_definition->iri) {
      definition.iri = workspace_.join(*prefix_definition->iri, term.substr(colon + 1));
    } else {
      definition.iri = term;
    }
  } else if (term.find('/') != std::string_view::npos) {
    // Marked finished before expanding itself, for the same reason as in read_id; the result must
    // be absolute.
    defined_[term] = true;
    definition.iri = VB_TRY(expand(term, true));
    if (!definition.iri || !is_absolute_iri(*definition.iri)) {
      return fail("invalid IRI mapping", std::string(term));
    }
  } else if (term == "@type") {
    definition.iri = "@type";
  } else if (result_->vocab) {
    definition.iri = workspace_.join(*result_->vocab, term);
  } else {
    return fail("invalid IRI mapping", std::string(term));
  }
  if (value.contains("@container")) VB_TRY(read_container(value, definition));
  VB_TRY(read_other_entries(term, value, definition));
  return finish(term, std::move(definition), previous);
}

// IRI expansion while a local context is being defined: the terms it names are defined first.
// Only vocabulary-relative expansion happens there, never document-relative.
Outcome<std::optional<std::string_view>> expand_iri_defining(const Context& context,
                                                             std::string_view value, bool vocab,
                                                             TermDefiner& definer) {
  // Before resolving, the value and its prefix are defined from the local context, so a term may
  // refer to one listed later in the same map.
  if (is_keyword(value)) return value;
  if (has_keyword_form(value)) return std::nullopt;
  VB_TRY(definer.ensure_defined(value));
  if (const TermDefinition* definition = context.find(value)) {
    // A term aliased to a keyword expands to that keyword even when vocab is false; other term
    // definitions count only for vocabulary-relative expansion.
    if (definition->iri && is_keyword(*definition->iri)) return definition->iri;
    if (vocab) return definition->iri;
  }
  if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
    const std::string_view prefix = value.substr(0, colon);
    // Blank node identifiers and values whose suffix starts with "//" come back as written, with
    // no prefix looked up.
    if (prefix == "_" || value.substr(colon + 1).starts_with("//")) return value;
    VB_TRY(definer.ensure_defined(prefix));
  }
  return expand_iri_with(context, value, false, vocab, definer.workspace());
}

std::optional<std::string_view> expand_iri_with(const Context& context, std::string_view value,
                                                bool document_relative, bool vocab,
                                                Workspace& workspace) {
  if (is_keyword(value)) return value;
  if (has_keyword_form(value)) return std::nullopt;
  if (const TermDefinition* definition = context.find(value)) {
    if (definition->iri && is_keyword(*definition->iri)) return definition->iri;
    if (vocab) return definition->iri;
  }
  if (const auto colon = value.find(':', 1); colon != std::string_view::npos) {
    const std::string_view prefix = value.substr(0, colon);
    const std::string_view suffix = value.substr(colon + 1);
    if (prefix == "_" || suffix.starts_with("//")) return value;
    const TermDefinition* definition = context.find(prefix);
    // A term can act as a prefix only when its definition is flagged as one.
    if (definition && definition->iri && definition->prefix) {
      return workspace.join(*definition->iri, suffix);
    }
    if (is_absolute_iri(value)) return value;
  }
  if (vocab && context.vocab) return workspace.join(*context.vocab, value);
  if (document_relative) return resolve_if_possible(context.base, value, workspace);
  return value;
}

// Counts what the processing of one local context adds to the workspace's strings.
class ContextProcessing {
 public:
  // Pairs enter_context with leave_context for the lifetime of one process_map call; copying is
  // disabled so that each pair runs exactly once.
  explicit ContextProcessing(Workspace& workspace) : workspace_(workspace) {
    workspace_.enter_context();
  }
  ~ContextProcessing() { workspace_.leave_context(); }
  ContextProcessing(const ContextProcessing&) = delete;
  ContextProcessing& operator=(const ContextProcessing&) = delete;

 private:
  Workspace& workspace_;
};

Status process_map(std::shared_ptr<Context>& result, const Value& map,
                   std::optional<std::string_view> base_url, Workspace& workspace,
                   const ProcessOptions& options, const RemoteContexts& remote_contexts) {
  const ContextProcessing counted(workspace);
  // "@version" must be the number 1.1.
  if (map.contains("@version") && map["@version"] != 1.1) {
    return fail("invalid @version value", map["@version"].dump());
  }
  Value context = map;
  if (map.contains("@import")) {
    const Value& import = map["@import"];
    if (!import.is_string()) return fail("invalid @import value", import.dump());
    const Value document =
        VB_TRY(workspace.load(resolve_if_possible(base_url, import.as_string(), workspace)));
    if (!document.is_object() || !document["@context"].is_object()) {
      return fail("invalid remote context", std::string(import.as_string()));
    }
    const Value& imported = document["@context"];
    // The imported map may not import again.
    if (imported.contains("@import")) return fail("invalid context entry", "@import");
    // The entries of the map itself come last, so they win over the imported ones.
    std::vector<Member> merged(imported.object().begin(), imported.object().end());
    merged.insert(merged.end(), map.object().begin(), map.object().end());
    // The map's own "@import" entry ends up in the merged object but is skipped later as a context
    // entry.
    context = make_object(workspace.json(), merged);
  }
  // "@base" is ignored in a map reached through a remote context load.
  if (context.contains("@base") && remote_contexts.empty()) {
    const Value& base = context["@base"];
    if (base.is_null()) {
      result->base.reset();
    } else if (base.is_string() && is_absolute_iri(base.as_string())) {
      result->base = base.as_string();
    } else if (base.is_string() && result->base) {
      result->base = resolve_if_possible(result->base, base.as_string(), workspace);
    } else {
      return fail("invalid base IRI", base.dump());
    }
  }
  if (context.contains("@vocab")) {
    const Value& vocab = context["@vocab"];
    if (vocab.is_null()) {
      result->vocab.reset();
    } else {
      if (!vocab.is_string()) return fail("invalid vocab mapping", vocab.dump());
      // Expanded both document- and vocabulary-relative, so @vocab may be a term, a compact IRI or
      // a relative reference; a blank node identifier is accepted too.
      auto expanded = expand_iri(*result, vocab.as_string(), true, true, workspace);
      if (!expanded || (!is_absolute_iri(*expanded) && !is_blank_node_id(*expanded))) {
        return fail("invalid vocab mapping", std::string(vocab.as_string()));
      }
      result->vocab = expanded;
    }
  }
  if (context.contains("@language")) {
    const Value& language = context["@language"];
    if (!language.is_null() && !language.is_string()) return fail("invalid default language");
    result->default_language =
        language.is_null() ? std::nullopt : std::optional<std::string_view>(language.as_string());
  }
  if (context.contains("@direction")) {
    const Value& direction = context["@direction"];
    if (!direction.is_null() && direction != "ltr" && direction != "rtl") {
      return fail("invalid base direction", direction.dump());
    }
    result->default_direction =
        direction.is_null() ? std::nullopt : std::optional<std::string_view>(direction.as_string());
  }
  // process reads "@propagate" from the map as given; here only its type is checked, which also
  // covers one brought in by "@import".
  if (context.contains("@propagate") && !context["@propagate"].is_boolean()) {
    return fail("invalid @propagate value");
  }
  bool protected_default = false;
  if (context.contains("@protected")) {
    if (!context["@protected"].is_boolean()) return fail("invalid @protected value");
    protected_default = context["@protected"].as_bool();
  }
  TermDefiner definer(result, context, base_url, workspace, protected_default, options,
                      remote_contexts);
  static constexpr std::array<std::string_view, 8> kContextEntries = {
      "@base",      "@direction", "@import",  "@language",
      "@propagate", "@protected", "@version", "@vocab"};
  // Every key that is not a context-wide entry is a term. A key already defined as an earlier
  // key's dependency returns at once.
  for (const auto& [key, entry] : context.object()) {
    if (std::ranges::find(kContextEntries, key) == kContextEntries.end()) {
      VB_TRY(definer.define_after_dependencies(key));
    }
  }
  return {};
}

Outcome<std::shared_ptr<Context>> load_remote(const std::shared_ptr<Context>& result,
                                              const Value& reference,
                                              std::optional<std::string_view> base_url,
                                              Workspace& workspace, const ProcessOptions& options,
                                              RemoteContexts remote_contexts) {
  // remote_contexts is taken by value, so the push below lengthens only this branch's chain and
  // not the caller's.
  const std::string_view iri = resolve_if_possible(base_url, reference.as_string(), workspace);
  // Outside validation, a context already on the chain adds nothing and the current result comes
  // back unchanged.
  if (!options.validate_scoped &&
      std::ranges::find(remote_contexts, iri) != remote_contexts.end()) {
    return result;
  }
  // Chains of nested loads stop at 32 contexts.
  if (remote_contexts.size() >= kMaxRemoteContexts) {
    return fail("context overflow", std::string(iri));
  }
  remote_contexts.push_back(iri);
  const Value document = VB_TRY(workspace.load(iri));
  if (!document.is_object() || !document.contains("@context")) {
    return fail("invalid remote context", std::string(iri));
  }
  // The loaded context uses its own IRI as base, and only validate_scoped is carried over; the
  // other options take the struct's defaults.
  return process(result, document["@context"], iri, workspace,
                 {.validate_scoped = options.validate_scoped}, std::move(remote_contexts));
}

Outcome<std::shared_ptr<Context>> process(const ContextPtr& active, const Value& local,
                                          std::optional<std::string_view> base_url,
                                          Workspace& workspace, ProcessOptions options,
                                          RemoteContexts remote_contexts) {
  // Scoped contexts inside term definitions process recursively.
  if (StackGuard().exhausted()) return fail(kTooDeep, "contexts nested too deeply");
  // A fresh Context copied from the active one, given a new serial from the workspace.
  auto result = Context::derived_from(active);
  result->serial = workspace.new_context_serial();
  if (local.is_object() && local.contains("@propagate")) {
    if (!local["@propagate"].is_boolean()) return fail("invalid @propagate value");
    options.propagate = local["@propagate"].as_bool();
  }
  // A non-propagating result records the active context as previous, unless it already inherited
  // one through derived_from.
  if (!options.propagate && !result->previous) result->previous = active;
  VB_TRY(for_each_item(local, [&](const Value& item) -> Status {
    if (item.is_null()) {
      // Null may not wipe out protected terms unless protection is overridden.
      if (!options.override_protected && result->has_protected_terms()) {
        return fail("invalid context nullification");
      }
      auto fresh = std::make_shared<Context>();
      fresh->serial = workspace.new_context_serial();
      // The reset context keeps only the original base of the active one.
      fresh->base = active->original_base;
      fresh->original_base = active->original_base;
      if (!options.propagate) fresh->previous = result;
      result = std::move(fresh);
    } else if (item.is_string()) {
      result = VB_TRY(load_remote(result, item, base_url, workspace, options, remote_contexts));
    } else if (item.is_object()) {
      VB_TRY(process_map(result, item, base_url, workspace, options, remote_contexts));
    } else {
      return fail("invalid local context", item.dump());
    }
    return {};
  }));
  return result;
}

}  // namespace

// is_protected and base_url are left out, so redeclaring a protected term identically, say without
// "@protected", passes finish's check. Scoped contexts are compared by value.
bool TermDefinition::same_meaning(const TermDefinition& other) const {
  const bool same_context =
      (!context && !other.context) || (context && other.context && *context == *other.context);
  return iri == other.iri && prefix == other.prefix && reverse == other.reverse && same_context &&
         containers == other.containers && language == other.language &&
         direction == other.direction && index == other.index && nest == other.nest &&
         type == other.type;
}

// Copies the inherited fields but not serial, which the caller sets, as process does.
std::shared_ptr<Context> Context::derived_from(const ContextPtr& active) {
  auto derived = std::make_shared<Context>();
  derived->base = active->base;
  derived->original_base = active->original_base;
  derived->vocab = active->vocab;
  derived->default_language = active->default_language;
  derived->default_direction = active->default_direction;
  derived->previous = active->previous;
  derived->terms_ = active->terms_;
  derived->protected_terms_ = active->protected_terms_;
  return derived;
}

void Context::define(std::string_view term, TermDefinition definition) {
  const TermDefinition* replaced = find(term);
  // Computed before insert_or_assign overwrites the entry that replaced points to. Replacing a
  // protected term with an unprotected one takes the count from 3 to 2.
  const std::size_t protected_terms =
      protected_terms_ - (replaced && replaced->is_protected) + (definition.is_protected ? 1 : 0);
  own_bytes_ += terms_.insert_or_assign(term, std::move(definition));
  protected_terms_ = protected_terms;
}

void Context::remove(std::string_view term) {
  const TermDefinition* removed = find(term);
  // Removing an absent term changes nothing.
  if (!removed) return;
  const bool was_protected = removed->is_protected;
  own_bytes_ += terms_.erase(term);
  if (was_protected) --protected_terms_;
}

Outcome<ContextPtr> process_context(const ContextPtr& active, const Value& local,
                                    std::optional<std::string_view> base_url, Workspace& workspace,
                                    ProcessOptions options) {
  // Public entry point; every processing starts with an empty chain of remote contexts.
  ContextPtr processed = VB_TRY(process(active, local, base_url, workspace, options, {}));
  return processed;
}

std::optional<std::string_view> expand_iri(const Context& context, std::string_view value,
                                           bool document_relative, bool vocab,
                                           Workspace& workspace) {
  // The public form, without defining terms of a local context along the way.
  return expand_iri_with(context, value, document_relative, vocab, workspace);
}

bool is_keyword(std::string_view value) {
  // Asked for every key and IRI the document holds: most are no keyword by their first byte,
  // the rest by their second.
  if (value.size() < 3 || value[0] != '@') return false;
  const std::string_view word = value.substr(1);
  switch (word[0]) {
    case 'b':
      return word == "base";
    case 'c':
      return word == "container" || word == "context";
    case 'd':
      return word == "default" || word == "direction";
    case 'e':
      return word == "embed" || word == "explicit";
    case 'g':
      return word == "graph";
    case 'i':
      return word == "id" || word == "import" || word == "included" || word == "index";
    case 'j':
      return word == "json";
    case 'l':
      return word == "language" || word == "list";
    case 'n':
      return word == "nest" || word == "none";
    case 'o':
      return word == "omitDefault";
    case 'p':
      return word == "prefix" || word == "preserve" || word == "propagate" || word == "protected";
    case 'r':
      return word == "requireAll" || word == "reverse";
    case 's':
      return word == "set";
    case 't':
      return word == "type";
    case 'v':
      return word == "value" || word == "version" || word == "vocab";
    default:
      return false;
  }
}

bool has_keyword_form(std::string_view value) {
  if (value.size() < 2 || value[0] != '@') return false;
  // "@" followed by at least one ASCII letter and nothing else: "@foo" matches, while "@foo1" and
  // "@" do not.
  return std::ranges::all_of(
      value.substr(1), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Checks only for a scheme: a letter, then letters, digits, '+', '-' or '.', up to the first ':'.
// "ex:name" passes, while "_:b", "urn" and "1ex:x" do not.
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
  // Only the "_:" prefix is checked.
  return value.starts_with("_:");
}

}  // namespace rdf::jsonld
