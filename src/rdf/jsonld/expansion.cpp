/*
 * Turns a parsed JSON-LD document into its expanded form, handing each top-level node to an
 * ExpandedItems receiver. expand_document expands a top-level array or "@graph" one item at a
 * time, freeing the results between items. Within Expander, expand() dispatches on the element's
 * kind; expand_object() settles the active context (reverting a non-propagated one, then applying
 * property-scoped, local and type-scoped contexts), expand_entries() hands each key to
 * expand_keyword() or expand_property(), "@nest" keys last, and finish_object() checks and
 * simplifies the built object. Arrays being built sit on one value stack and object entries on
 * another, both shared by every level of the recursion.
 */
#include "rdf/jsonld/expansion.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "rdf/iri.hpp"
#include "rdf/jsonld/expanded_object.hpp"
#include "rdf/jsonld/scoped_contexts.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"

namespace rdf::jsonld {

namespace {

using Property = std::optional<std::string_view>;  // the active property; nullopt is null
using BaseUrl = std::optional<std::string_view>;

bool is_list_object(const Value& value) {
  return value.is_object() && value.contains("@list");
}
bool is_value_object(const Value& value) {
  return value.is_object() && value.contains("@value");
}
// Only "@graph" with at most "@id", "@index" and "@context" beside it counts; any other key makes
// it a node holding a graph rather than a graph object.
bool is_graph_object(const Value& value) {
  if (!value.is_object() || !value.contains("@graph")) return false;
  return std::ranges::all_of(value.object(), [](const Member& entry) {
    return entry.key == "@graph" || entry.key == "@id" || entry.key == "@index" ||
           entry.key == "@context";
  });
}
// Any object that is neither a value, list nor set object, an empty object included.
bool is_node_object(const Value& value) {
  return value.is_object() && !value.contains("@value") && !value.contains("@list") &&
         !value.contains("@set");
}

// One expansion run: the results heap, the two build stacks and the key cache live as long as the
// Expander, across every call of expand().
class Expander {
 public:
  Expander(Workspace& workspace, DeclaredPrefixes& prefixes, std::size_t context_budget)
      : workspace_(workspace), prefixes_(prefixes), scoped_(workspace, context_budget) {}

  // Recurses once per level of the document, each level a handful of frames.
  Outcome<Value> expand(ContextPtr active, Property property, const Value& element,
                        BaseUrl base_url, bool from_map);

  void declare_prefixes(const Context& context);

  // Frees the expanded values made so far; none of them may be used afterwards.
  void forget_results() { results_.reset(); }

 private:
  // What the entries of one element share while they are expanded.
  struct ElementScope {
    ContextPtr active;
    // The context before any type-scoped context was applied; "@type" values expand against it and
    // type terms are looked up in it.
    ContextPtr type_scoped;
    // The expanded last value of the first "@type" entry; "@json" here lets "@value" hold an
    // object or array.
    std::optional<std::string_view> input_type;
    BaseUrl base_url;
  };

  Outcome<Value> expand_array(const ContextPtr& active, Property property, const Value& element,
                              BaseUrl base_url, bool from_map);
  Outcome<Value> expand_object(ContextPtr active, Property property, const Value& element,
                               BaseUrl base_url, bool from_map);
  Outcome<ElementScope> scope_of_types(const ContextPtr& active, const Value& element,
                                       BaseUrl base_url);
  Status expand_entries(const ElementScope& scope, Property property, const Value& element,
                        ExpandedObject& result);
  Status expand_nested(const ElementScope& scope, std::string_view nesting_key,
                       const Value& element, ExpandedObject& result);
  Status expand_keyword(const ElementScope& scope, Property property, std::string_view keyword,
                        const Value& value, ExpandedObject& result);
  Status expand_reverse(const ElementScope& scope, const Value& value, ExpandedObject& result);
  Status expand_property(const ElementScope& scope, std::string_view key,
                         std::string_view expanded_property, const Value& value,
                         ExpandedObject& result);
  Outcome<Value> expand_language_map(const Context& active, const TermDefinition& definition,
                                     const Value& value);
  Outcome<Value> expand_index_map(const ContextPtr& active, std::string_view key,
                                  const TermDefinition& definition, const Value& value,
                                  BaseUrl base_url);
  Outcome<Value> finish_object(ExpandedObject& result, Property property);
  // The value expansion algorithm: a scalar as a value object or a node reference.
  Value expand_value(const Context& active, std::string_view property, const Value& value);

  std::optional<std::string_view> expand_iri(const Context& active, std::string_view value,
                                             bool document_relative, bool vocab) {
    return jsonld::expand_iri(active, value, document_relative, vocab, workspace_);
  }
  // The expansion of a key (vocabulary-relative, not document-relative), which every node of a
  // document asks for its keys again: kept per context in a table of recent answers.
  std::optional<std::string_view> expand_key(const Context& active, std::string_view key);
  // An array as it is; any other value as the one member of an array.
  Value as_array(const Value& value) {
    return value.is_array() ? value : make_array(results_, {&value, 1});
  }
  Value object_of(std::string_view key, const Value& value) {
    return make_object(results_, {{key, value}});
  }
  // The values gathered on the stack since `start`, as an array; the stack drops them.
  Value take_items(std::size_t start) {
    // The stack is cut back to start, so the caller's own items lie on top again; nested calls
    // must each take their items before returning.
    const Value array = make_array(results_, std::span(items_).subspan(start));
    items_.resize(start);
    return array;
  }
  // An array's members are spliced in and null is dropped, so results of expansion join one flat
  // list and null leaves no trace.
  void push_flattened(const Value& expanded) {
    if (expanded.is_array()) {
      items_.insert(items_.end(), expanded.array().begin(), expanded.array().end());
    } else if (!expanded.is_null()) {
      items_.push_back(expanded);
    }
  }

  Workspace& workspace_;
  DeclaredPrefixes& prefixes_;
  ScopedContexts scoped_;
  Heap results_;  // the containers of the expanded form
  // The arrays and objects being built, innermost last.
  std::vector<Value> items_;
  ExpandedEntries entries_;
  std::vector<Member> members_;
  // One slot of a direct-mapped cache: a hit needs both the context's serial and the key text to
  // match, and a miss overwrites the slot.
  struct KeyExpansion {
    std::uint64_t context = 0;  // the serial of the context; 0: none
    std::string_view key;
    std::optional<std::string_view> iri;
  };
  std::vector<KeyExpansion> key_expansions_;
  StackGuard stack_;
};

std::optional<std::string_view> Expander::expand_key(const Context& active, std::string_view key) {
  constexpr std::size_t kTable = 1024;
  // A context without a serial cannot be told apart from another at the same address, so its keys
  // are expanded afresh each time.
  if (active.serial == 0) return expand_iri(active, key, false, true);
  // The 1024-slot table is allocated on first use.
  if (key_expansions_.empty()) key_expansions_.resize(kTable);
  const std::size_t slot =
      (std::hash<std::string_view>()(key) ^ (active.serial * 0x9E3779B97F4A7C15u)) % kTable;
  KeyExpansion& known = key_expansions_[slot];
  if (known.context == active.serial && known.key == key) return known.iri;
  const auto iri = expand_iri(active, key, false, true);
  known = {active.serial, key, iri};
  return iri;
}

Value Expander::expand_value(const Context& active, std::string_view property, const Value& value) {
  const TermDefinition* definition = active.find(property);
  const std::optional<std::string_view> type = definition ? definition->type : std::nullopt;
  // Coercion to "@id" expands document-relative, and "@vocab" vocabulary-relative as well; a
  // string whose IRI expands to null gives null, which drops the value.
  if (value.is_string() && (type == "@id" || type == "@vocab")) {
    auto iri = expand_iri(active, value.as_string(), true, type == "@vocab");
    if (!iri) return nullptr;
    return object_of("@id", Value::text(*iri));
  }
  std::array<Member, 3> members;
  std::size_t count = 0;
  members[count++] = {"@value", value};
  // A non-string under an "@id" or "@vocab" term comes here too and gets no "@type", so 5 under an
  // "@id" term expands to {"@value": 5}.
  if (type && *type != "@id" && *type != "@vocab" && *type != "@none") {
    members[count++] = {"@type", Value::text(*type)};
  } else if (value.is_string()) {
    // A term's language set to null overrides the default: the outer optional is set and the inner
    // one empty, so no "@language" is added.
    auto language =
        definition && definition->language ? *definition->language : active.default_language;
    auto direction =
        definition && definition->direction ? *definition->direction : active.default_direction;
    if (language) members[count++] = {"@language", Value::text(*language)};
    if (direction) members[count++] = {"@direction", Value::text(*direction)};
  }
  return make_object(results_, std::span(members).first(count));
}

Outcome<Value> Expander::expand(ContextPtr active, Property property, const Value& element,
                                BaseUrl base_url, bool from_map) {
  // Deep input ends in the kTooDeep error before the thread's stack runs out.
  if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
  if (element.is_null()) return nullptr;
  if (element.is_array()) return expand_array(active, property, element, base_url, from_map);
  if (element.is_object()) {
    return expand_object(std::move(active), property, element, base_url, from_map);
  }
  // A scalar with no active property, or directly under "@graph", is free-floating and dropped.
  if (!property || *property == "@graph") return nullptr;
  if (const TermDefinition* definition = active->find(*property);
      definition && definition->context) {
    // A scalar under a property with a scoped context is expanded in that context, so its
    // coercion, language and direction are looked up there.
    active = VB_TRY(scoped_.apply(active, *definition, {}));
  }
  return expand_value(*active, *property, element);
}

Outcome<Value> Expander::expand_array(const ContextPtr& active, Property property,
                                      const Value& element, BaseUrl base_url, bool from_map) {
  const TermDefinition* definition = property ? active->find(*property) : nullptr;
  // Under a list container an array inside the array becomes a nested list object instead of being
  // flattened into the outer list.
  const bool list_container = definition && definition->has_container(kListContainer);
  const std::size_t start = items_.size();
  for (const Value& item : element.array()) {
    Value expanded = VB_TRY(expand(active, property, item, base_url, from_map));
    if (list_container && expanded.is_array()) expanded = object_of("@list", expanded);
    push_flattened(expanded);
  }
  return take_items(start);
}

Outcome<Value> Expander::expand_object(ContextPtr active, Property property, const Value& element,
                                       BaseUrl base_url, bool from_map) {
  const ContextPtr original = active;
  // The property's definition comes from the context the element was reached in, before any revert
  // below, so its scoped context still applies.
  const TermDefinition* definition = property ? original->find(*property) : nullptr;
  // A non-propagated context (one with previous) holds only for the node it was made for; a nested
  // object falls back to previous unless it is a value object or a lone "@id" reference, or was
  // reached through a container map whose context is already chosen.
  if (active->previous && !from_map) {
    bool value_or_reference = false;
    for (const auto& [key, value] : element.object()) {
      auto expanded = expand_key(*active, key);
      if (expanded == "@value" || (element.size() == 1 && expanded == "@id")) {
        value_or_reference = true;
      }
    }
    if (!value_or_reference) active = active->previous;
  }
  if (definition && definition->context) {
    // Property-scoped contexts may redefine protected terms.
    active = VB_TRY(scoped_.apply(active, *definition, {.override_protected = true}));
  }
  if (const Value* local = element.find("@context")) {
    active = VB_TRY(process_context(active, *local, base_url, workspace_));
    // Only contexts at the top level, with no active property, declare prefixes.
    if (!property) declare_prefixes(*active);
  }
  const ElementScope scope = VB_TRY(scope_of_types(active, element, base_url));
  ExpandedObject result(entries_);
  VB_TRY(expand_entries(scope, property, element, result));
  return finish_object(result, property);
}

// Applies the scoped contexts of the element's types, in the order of their terms.
Outcome<Expander::ElementScope> Expander::scope_of_types(const ContextPtr& active,
                                                         const Value& element, BaseUrl base_url) {
  ElementScope scope{active, active, std::nullopt, base_url};
  bool first_type_entry = true;
  for (const auto& [key, value] : element.object()) {
    // Keys are matched against the context before type scoping, so aliases of "@type" count too.
    if (expand_key(*active, key) != "@type") continue;
    std::vector<std::string_view> terms;
    for_each_item(value, [&](const Value& term) {
      if (term.is_string()) terms.push_back(term.as_string());
    });
    // Types apply in lexicographic order of their terms whatever their order in the document, each
    // on top of the last and not propagated to nested nodes; each is looked up in the pre-type
    // context, so an earlier type's context cannot change the definition of a later type.
    std::ranges::sort(terms);
    for (const auto& term : terms) {
      const TermDefinition* scoped = scope.type_scoped->find(term);
      if (scoped && scoped->context) {
        scope.active = VB_TRY(scoped_.apply(scope.active, *scoped, {.propagate = false}));
      }
    }
    // For ["A", "B"] the input type is the IRI of B; an empty array or a non-string leaves none,
    // and only the first "@type" entry counts.
    const Value& last = value.is_array() && !value.empty() ? value.array().back() : value;
    if (first_type_entry && last.is_string()) {
      scope.input_type = expand_iri(*scope.active, last.as_string(), true, true);
    }
    first_type_entry = false;
  }
  return scope;
}

Status Expander::expand_entries(const ElementScope& scope, Property property, const Value& element,
                                ExpandedObject& result) {
  std::vector<std::string_view> nests;
  for (const auto& [key, value] : element.object()) {
    if (key == "@context") continue;
    auto expanded = expand_key(*scope.active, key);
    // Keys expanding to null, or to neither a keyword nor a text with a colon, are dropped along
    // with their values.
    if (!expanded || (expanded->find(':') == std::string_view::npos && !is_keyword(*expanded))) {
      continue;
    }
    if (*expanded == "@nest") {
      if (property == "@reverse") return fail("invalid reverse property map", std::string(key));
      // Nesting keys wait until every other entry is in, so values under them follow those of the
      // node's own entries.
      nests.push_back(key);
    } else if (is_keyword(*expanded)) {
      VB_TRY(expand_keyword(scope, property, *expanded, value, result));
    } else {
      VB_TRY(expand_property(scope, key, *expanded, value, result));
    }
  }
  for (const auto& nesting_key : nests) {
    VB_TRY(expand_nested(scope, nesting_key, element, result));
  }
  return {};
}

Status Expander::expand_nested(const ElementScope& scope, std::string_view nesting_key,
                               const Value& element, ExpandedObject& result) {
  // Nested properties may nest further, one call per level, without passing through expand().
  if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
  // A nesting key may carry a scoped context for the properties nested under it.
  ElementScope nested_scope = scope;
  // The nesting term is looked up by the key as written in the node.
  const TermDefinition* nesting = scope.active->find(nesting_key);
  if (nesting && nesting->context) {
    nested_scope.active =
        VB_TRY(scoped_.apply(scope.active, *nesting, {.override_protected = true}));
  }
  return for_each_item(element[nesting_key], [&](const Value& nested) -> Status {
    // Each value must be an object and may not be a value object, since its entries merge into the
    // node.
    if (!nested.is_object()) return fail("invalid @nest value", nested.dump());
    for (const auto& [key, value] : nested.object()) {
      if (expand_key(*nested_scope.active, key) == "@value") {
        return fail("invalid @nest value", nested.dump());
      }
    }
    // The nesting key stands as active property, so a "@list" inside is kept rather than dropped
    // as free-floating.
    return expand_entries(nested_scope, nesting_key, nested, result);
  });
}

Status Expander::expand_keyword(const ElementScope& scope, Property property,
                                std::string_view keyword, const Value& value,
                                ExpandedObject& result) {
  const ContextPtr& active = scope.active;
  // Inside a "@reverse" map, keyword keys are an error.
  if (property == "@reverse") return fail("invalid reverse property map", std::string(keyword));
  // Two keys expanding to the same keyword collide, such as "@id" and an alias of it; "@type" and
  // "@included" gather their values instead.
  if (result.contains(keyword) && keyword != "@included" && keyword != "@type") {
    return fail("colliding keywords", std::string(keyword));
  }
  Value expanded;
  if (keyword == "@id") {
    if (!value.is_string()) return fail("invalid @id value", value.dump());
    // An @id in keyword form expands to null; the node is then dropped from the node map.
    auto iri = expand_iri(*active, value.as_string(), true, false);
    result.set("@id", iri ? Value::text(*iri) : Value());
    return {};
  } else if (keyword == "@type") {
    if (!value.is_string() &&
        !(value.is_array() && std::ranges::all_of(value.array(), &Value::is_string))) {
      return fail("invalid type value", value.dump());
    }
    auto expand_type = [&](const Value& type) -> Value {
      // Types expand vocabulary-relative against the context before type-scoped contexts.
      auto iri = expand_iri(*scope.type_scoped, type.as_string(), true, true);
      return iri ? Value::text(*iri) : Value();
    };
    // Types of several entries (aliases of "@type") gather; a type that expands to null is
    // dropped.
    if (value.is_string()) {
      if (const Value type = expand_type(value); !type.is_null()) result.add_types(type);
    } else {
      const std::size_t start = items_.size();
      for (const Value& type : value.array()) push_flattened(expand_type(type));
      // An array, even one whose types all expand to null, makes "@type" an array.
      result.add_types(take_items(start));
    }
    return {};
  } else if (keyword == "@graph") {
    Value graph = VB_TRY(expand(active, "@graph", value, scope.base_url, false));
    // Always an array, so a single node under "@graph" reads the same as several.
    expanded = as_array(graph);
  } else if (keyword == "@included") {
    // Included nodes expand with no active property, so free-floating values among them vanish;
    // what remains must be node objects.
    Value included = VB_TRY(expand(active, std::nullopt, value, scope.base_url, false));
    expanded = as_array(included);
    for (const Value& item : expanded.array()) {
      if (!is_node_object(item)) return fail("invalid @included value", item.dump());
    }
    result.add_included(expanded);
    return {};
  } else if (keyword == "@value") {
    // An object or array may stand as "@value" only when the node's "@type" is "@json".
    if (scope.input_type != "@json" && (value.is_object() || value.is_array())) {
      return fail("invalid value object value", value.dump());
    }
    // Stored as given, null included; finish_object turns a null "@value" into null for the whole
    // object unless its "@type" is "@json".
    result.set("@value", value);
    return {};
  } else if (keyword == "@language") {
    if (!value.is_string()) return fail("invalid language-tagged string", value.dump());
    expanded = value;
  } else if (keyword == "@direction") {
    if (value != "ltr" && value != "rtl") return fail("invalid base direction", value.dump());
    expanded = value;
  } else if (keyword == "@index") {
    if (!value.is_string()) return fail("invalid @index value", value.dump());
    expanded = value;
  } else if (keyword == "@list") {
    // A list with no active property, or right under "@graph", is dropped.
    if (!property || *property == "@graph") return {};
    Value list = VB_TRY(expand(active, property, value, scope.base_url, false));
    expanded = as_array(list);
  } else if (keyword == "@set") {
    // A "@set" keeps its expanded value as is; finish_object later puts it in place of the whole
    // object.
    expanded = VB_TRY(expand(active, property, value, scope.base_url, false));
  } else if (keyword == "@reverse") {
    return expand_reverse(scope, value, result);
  } else {
    return {};  // @context was skipped; framing keywords mean nothing here
  }
  // A null expansion, as of "@set": null, leaves the keyword unset.
  if (!expanded.is_null()) result.set(keyword, expanded);
  return {};
}

Status Expander::expand_reverse(const ElementScope& scope, const Value& value,
                                ExpandedObject& result) {
  if (!value.is_object()) return fail("invalid @reverse value", value.dump());
  // Expanding with "@reverse" as active property makes every keyword inside an error, through
  // expand_keyword.
  const Value expanded = VB_TRY(expand(scope.active, "@reverse", value, scope.base_url, false));
  if (!expanded.is_object()) return {};
  for (const auto& [reverse_key, items] : expanded.object()) {
    // A reverse term inside the map reverses again: its values become forward properties of this
    // node.
    if (reverse_key == "@reverse") {
      for (const auto& [forward, forward_items] : items.object()) {
        result.add_property(forward, forward_items);
      }
      continue;
    }
    // Opened even when the property's values are empty, so an empty reverse map still appears.
    result.open_reverse_map();
    for (const Value& item : as_items(items)) {
      if (is_value_object(item) || is_list_object(item)) {
        return fail("invalid reverse property value", item.dump());
      }
      result.add_reverse(reverse_key, item);
    }
  }
  return {};
}

Status Expander::expand_property(const ElementScope& scope, std::string_view key,
                                 std::string_view expanded_property, const Value& value,
                                 ExpandedObject& result) {
  const ContextPtr& active = scope.active;
  // The term is looked up by the key as written, not by its expansion; an unknown key gets an
  // empty definition.
  const TermDefinition* definition = active->find(key);
  static const TermDefinition kUndefined;
  const TermDefinition& term = definition ? *definition : kUndefined;
  Value expanded;
  if (term.type == "@json") {
    // A "@json" term takes the value whole as a JSON literal without expanding it; even null
    // becomes a literal.
    expanded = make_object(results_, {{"@value", value}, {"@type", Value::text("@json")}});
  } else if (term.has_container(kLanguageContainer) && value.is_object()) {
    expanded = VB_TRY(expand_language_map(*active, term, value));
  } else if ((term.has_container(kIndexContainer) || term.has_container(kTypeContainer) ||
              term.has_container(kIdContainer)) &&
             value.is_object()) {
    expanded = VB_TRY(expand_index_map(active, key, term, value, scope.base_url));
  } else {
    expanded = VB_TRY(expand(active, key, value, scope.base_url, false));
  }
  // A value expanding to null adds nothing, not even an empty property.
  if (expanded.is_null()) return {};
  if (term.has_container(kListContainer) && !is_list_object(expanded)) {
    // Under a list container a non-list result is wrapped, an array of items becoming one list; a
    // list the value already made is kept.
    expanded = object_of("@list", as_array(expanded));
  }
  // Graph containers that are also id or index maps were wrapped per item in expand_index_map;
  // here each item becomes a graph object of its own.
  if (term.has_container(kGraphContainer) && !term.has_container(kIdContainer) &&
      !term.has_container(kIndexContainer)) {
    const std::size_t start = items_.size();
    for (const Value& item : as_items(expanded)) {
      items_.push_back(object_of("@graph", as_array(item)));
    }
    expanded = take_items(start);
  }
  // A reverse term's values go to the reverse map under the expanded property; value and list
  // objects cannot be reversed.
  if (term.reverse) {
    result.open_reverse_map();
    for (const Value& item : as_items(expanded)) {
      if (is_value_object(item) || is_list_object(item)) {
        return fail("invalid reverse property value", item.dump());
      }
      result.add_reverse(expanded_property, item);
    }
    return {};
  }
  result.add_property(expanded_property, expanded);
  return {};
}

Outcome<Value> Expander::expand_language_map(const Context& active,
                                             const TermDefinition& definition, const Value& value) {
  // A term's direction, even one set to null, overrides the default direction.
  const auto direction = definition.direction ? *definition.direction : active.default_direction;
  const std::size_t start = items_.size();
  for (const auto& [language, items] : value.object()) {
    // "@none", or an alias of it, marks values without a language.
    const bool none = language == "@none" || expand_iri(active, language, false, true) == "@none";
    VB_TRY(for_each_item(items, [&](const Value& item) -> Status {
      if (item.is_null()) return {};
      if (!item.is_string()) return fail("invalid language map value", item.dump());
      std::array<Member, 3> members;
      std::size_t count = 0;
      members[count++] = {"@value", item};
      // The language is kept as written in the map key.
      if (!none) members[count++] = {"@language", Value::text(language)};
      if (direction) members[count++] = {"@direction", Value::text(*direction)};
      items_.push_back(make_object(results_, std::span(members).first(count)));
      return {};
    }));
  }
  return take_items(start);
}

Outcome<Value> Expander::expand_index_map(const ContextPtr& active, std::string_view key,
                                          const TermDefinition& definition, const Value& value,
                                          BaseUrl base_url) {
  // A term naming its own "@index" key indexes by a property instead of the "@index" keyword.
  const std::string_view index_key = definition.index.value_or("@index");
  const bool id_map = definition.has_container(kIdContainer);
  const bool type_map = definition.has_container(kTypeContainer);
  const bool index_map = definition.has_container(kIndexContainer);
  const std::size_t start = items_.size();
  for (const auto& [index, items] : value.object()) {
    ContextPtr map_context = active;
    // Id and type maps revert a non-propagated context, as expand_object would for the node
    // itself; from_map below then keeps expand_object from reverting once more.
    if ((id_map || type_map) && active->previous) map_context = active->previous;
    if (type_map) {
      const TermDefinition* scoped = map_context->find(index);
      if (scoped && scoped->context) {
        // In a type map the key is a type, so its scoped context applies to the values under it.
        map_context = VB_TRY(scoped_.apply(map_context, *scoped, {}));
      }
    }
    const auto expanded_index = expand_key(*active, index);
    const bool none = expanded_index == "@none";
    // The values expand with the map's own property as active property, taken as one array.
    const Value expanded = VB_TRY(expand(map_context, key, as_array(items), base_url, true));
    for (Value item : as_items(expanded)) {
      if (!item.is_object()) {
        items_.push_back(item);
        continue;
      }
      if (definition.has_container(kGraphContainer) && !is_graph_object(item)) {
        item = object_of("@graph", as_array(item));
      }
      // For a property index, the key is expanded as a value of that property and put before the
      // item's own values of it: key "k" under index property p with p: ["v"] gives p: [expansion
      // of "k", "v"].
      if (index_map && index_key != "@index" && !none) {
        const Value reexpanded = expand_value(*active, index_key, Value::text(index));
        const auto property = expand_key(*active, index_key);
        if (!property) continue;
        const std::size_t values = items_.size();
        push_flattened(reexpanded);
        if (const Value* existing = item.find(*property)) push_flattened(*existing);
        item = with_member(results_, item, *property, take_items(values));
        // A value object cannot carry an index property.
        if (is_value_object(item)) return fail("invalid value object", item.dump());
      } else if (index_map && !item.contains("@index") && !none) {
        item = with_member(results_, item, "@index", Value::text(index));
      } else if (id_map && !item.contains("@id") && !none) {
        // The key expands document-relative as the node's "@id"; a key expanding to null adds
        // none.
        if (auto iri = expand_iri(*active, index, true, false)) {
          item = with_member(results_, item, "@id", Value::text(*iri));
        }
      } else if (type_map && !none && expanded_index) {
        const std::size_t types = items_.size();
        // The map key's IRI becomes the first type: key T over existing types [A] gives [IRI of T,
        // A].
        items_.push_back(Value::text(*expanded_index));
        if (const Value* existing = item.find("@type")) push_flattened(*existing);
        item = with_member(results_, item, "@type", take_items(types));
      }
      items_.push_back(item);
    }
  }
  return take_items(start);
}

// The checks and simplifications that end the expansion of one object.
Outcome<Value> Expander::finish_object(ExpandedObject& building, Property property) {
  // Only a value object keeps a lone "@type" as a string; any other object gets an array, so the
  // checks below meet a lone type only in value objects.
  const bool lone_type = !building.contains("@value") && building.has_lone_type();
  if (lone_type) building.types_as_array();
  Value result = building.finish(results_, members_);
  if (result.contains("@value")) {
    static constexpr std::array<std::string_view, 5> kAllowed = {"@direction", "@index",
                                                                 "@language", "@type", "@value"};
    for (const auto& [key, entry] : result.object()) {
      // Any other key, a property included, makes the value object invalid.
      if (std::ranges::find(kAllowed, key) == kAllowed.end()) {
        return fail("invalid value object", result.dump());
      }
    }
    if (result.contains("@type") &&
        (result.contains("@language") || result.contains("@direction"))) {
      return fail("invalid value object", result.dump());
    }
    const Value& value = result["@value"];
    // A JSON literal skips the checks below, a null value included.
    if (result["@type"] == "@json") {
      // a JSON literal may hold any value
    } else if (value.is_null()) {
      return nullptr;
    } else if (!value.is_string() && result.contains("@language")) {
      return fail("invalid language-tagged value", value.dump());
    } else if (result.contains("@type") &&
               (!result["@type"].is_string() || !parse_iri(result["@type"].as_string()))) {
      return fail("invalid typed value", result["@type"].dump());
    }
  } else if (lone_type) {
    // made an array above
  } else if (result.contains("@set") || result.contains("@list")) {
    // Besides "@set" or "@list", only "@index" may appear: two members with the other not
    // "@index", or three or more, fail.
    if (result.size() > 2 || (result.size() == 2 && !result.contains("@index"))) {
      return fail("invalid set or list object", result.dump());
    }
    if (result.contains("@set")) {
      const Value set = result["@set"];
      // The set's contents take the object's place.
      result = set;
    }
  }
  // An object left with only "@language" holds nothing and is dropped.
  if (result.is_object() && result.size() == 1 && result.contains("@language")) return nullptr;
  if (!property || *property == "@graph") {
    // At the top level and directly under "@graph", empty objects, free-floating values and lists,
    // and bare "@id" references are dropped.
    if (result.is_object() &&
        (result.empty() || result.contains("@value") || result.contains("@list"))) {
      return nullptr;
    }
    if (result.is_object() && result.size() == 1 && result.contains("@id")) return nullptr;
  }
  return result;
}

void Expander::declare_prefixes(const Context& context) {
  std::vector<std::pair<std::string_view, std::string_view>> declared;
  context.for_each_term([&](std::string_view term, const TermDefinition& definition) {
    // Blank-node prefixes name no namespace.
    if (definition.prefix && definition.iri && is_absolute_iri(*definition.iri)) {
      declared.emplace_back(term, *definition.iri);
    }
  });
  // In the order of the terms, whatever the order of the context's table.
  std::ranges::sort(declared);
  for (const auto& [term, iri] : declared) prefixes_.declare(term, iri);
}

// Hands every member of an expanded top-level value to the receiver.
void deliver(const Value& expanded, ExpandedItems& items) {
  for (const Value& item : as_items(expanded)) {
    if (!item.is_null()) items.on_item(item);
  }
}

// Whether the document is a top-level "@graph", with a context or without.
bool is_top_level_graph(const Value& document) {
  // Any key besides "@graph" and "@context" makes it a node with a named graph, expanded whole
  // instead.
  if (!document.is_object() || !document.contains("@graph")) return false;
  return std::ranges::all_of(document.object(), [](const Member& entry) {
    return entry.key == "@graph" || entry.key == "@context";
  });
}

}  // namespace

Status expand_document(const Value& document, std::optional<std::string_view> base,
                       Workspace& workspace, DeclaredPrefixes& prefixes, std::size_t context_budget,
                       ExpandedItems& items) {
  auto initial = std::make_shared<Context>();
  // A serial lets expand_key cache the keys of the initial context too.
  initial->serial = workspace.new_context_serial();
  initial->base = base;
  initial->original_base = base;
  Expander expander(workspace, prefixes, context_budget);
  // The items of a top-level array or "@graph" expand alone as they would together, so each is
  // handed on and forgotten before the next: the expanded form of the whole document is never
  // held at once.
  auto expand_each = [&](ContextPtr active, Property property, const Value& all) -> Status {
    for (const Value& item : as_items(all)) {
      // Each item expands from the same active context and property.
      const Value expanded = VB_TRY(expander.expand(active, property, item, base, false));
      deliver(expanded, items);
      // The receiver must be done with the item when on_item returns, since its values are freed
      // here.
      expander.forget_results();
    }
    return {};
  };
  if (document.is_array()) return expand_each(initial, std::nullopt, document);
  if (is_top_level_graph(document)) {
    ContextPtr active = initial;
    // A top-level context is processed once and its prefixes declared before the items expand
    // under it.
    if (const Value* local = document.find("@context")) {
      active = VB_TRY(process_context(initial, *local, base, workspace));
      expander.declare_prefixes(*active);
    }
    // "@graph" as active property makes free-floating values among the items drop, as
    // finish_object does for top-level nodes.
    return expand_each(active, "@graph", document["@graph"]);
  }
  Value result = VB_TRY(expander.expand(initial, std::nullopt, document, base, false));
  // A node left with only "@graph" is unwrapped, its nodes delivered one by one.
  if (result.is_object() && result.size() == 1 && result.contains("@graph")) {
    const Value graph = result["@graph"];
    result = graph;
  }
  deliver(result, items);
  return {};
}

}  // namespace rdf::jsonld
