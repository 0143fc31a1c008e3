#include "rdf/jsonld/expansion.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "rdf/iri.hpp"
#include "rdf/jsonld/scoped_contexts.hpp"
#include "rdf/stack_guard.hpp"

namespace rdf::jsonld {

namespace {

using Property = std::optional<std::string_view>;  // the active property; nullopt is null

// Appends a value, or every member of an array, to the array under `key`.
void add_value(Value& object, const std::string& key, Value value) {
  Value& values = object[key];
  if (values.is_null()) values = Array();
  if (value.is_array()) {
    for (Value& item : value.array()) values.push_back(std::move(item));
  } else {
    values.push_back(std::move(value));
  }
}

bool is_list_object(const Value& value) {
  return value.is_object() && value.contains("@list");
}
bool is_value_object(const Value& value) {
  return value.is_object() && value.contains("@value");
}
bool is_graph_object(const Value& value) {
  if (!value.is_object() || !value.contains("@graph")) return false;
  return std::ranges::all_of(value.object(), [](const auto& entry) {
    return entry.first == "@graph" || entry.first == "@id" || entry.first == "@index" ||
           entry.first == "@context";
  });
}
bool is_node_object(const Value& value) {
  return value.is_object() && !value.contains("@value") && !value.contains("@list") &&
         !value.contains("@set");
}

class Expander {
 public:
  Expander(Documents& documents, DeclaredPrefixes& prefixes, std::size_t context_budget)
      : documents_(documents), prefixes_(prefixes), scoped_(documents, context_budget) {}

  // Recurses once per level of the document, each level a handful of frames.
  Outcome<Value> expand(ContextPtr active, Property property, const Value& element,
                        const std::optional<std::string>& base_url, bool from_map);

 private:
  // What the entries of one element share while they are expanded.
  struct ElementScope {
    ContextPtr active;
    ContextPtr type_scoped;
    std::optional<std::string> input_type;
    const std::optional<std::string>& base_url;
  };

  Outcome<Value> expand_array(const ContextPtr& active, Property property, const Value& element,
                              const std::optional<std::string>& base_url, bool from_map);
  Outcome<Value> expand_object(ContextPtr active, Property property, const Value& element,
                               const std::optional<std::string>& base_url, bool from_map);
  Outcome<ElementScope> scope_of_types(const ContextPtr& active, const Value& element,
                                       const std::optional<std::string>& base_url);
  Status expand_entries(const ElementScope& scope, Property property, const Value& element,
                        Value& result);
  Status expand_nested(const ElementScope& scope, const std::string& nesting_key,
                       const Value& element, Value& result);
  Status expand_keyword(const ElementScope& scope, Property property, const std::string& keyword,
                        const Value& value, Value& result);
  Status expand_reverse(const ElementScope& scope, const Value& value, Value& result);
  Status expand_property(const ElementScope& scope, const std::string& key,
                         const std::string& expanded_property, const Value& value, Value& result);
  Outcome<Value> expand_language_map(const Context& active, const TermDefinition& definition,
                                     const Value& value);
  Outcome<Value> expand_index_map(const ContextPtr& active, const std::string& key,
                                  const TermDefinition& definition, const Value& value,
                                  const std::optional<std::string>& base_url);
  Outcome<Value> finish_object(Value result, Property property);
  void declare_prefixes(const Context& context);

  Documents& documents_;
  DeclaredPrefixes& prefixes_;
  ScopedContexts scoped_;
  StackGuard stack_;
};

// The value expansion algorithm: a scalar as a value object or a node reference.
Value expand_value(const Context& active, std::string_view property, const Value& value) {
  const TermDefinition* definition = active.find(property);
  const std::optional<std::string> type = definition ? definition->type : std::nullopt;
  if (value.is_string() && (type == "@id" || type == "@vocab")) {
    auto iri = expand_iri(active, value.as_string(), true, type == "@vocab");
    if (!iri) return nullptr;
    return Object{{"@id", *iri}};
  }
  Value result = Object{{"@value", value}};
  if (type && *type != "@id" && *type != "@vocab" && *type != "@none") {
    result["@type"] = *type;
  } else if (value.is_string()) {
    auto language =
        definition && definition->language ? *definition->language : active.default_language;
    auto direction =
        definition && definition->direction ? *definition->direction : active.default_direction;
    if (language) result["@language"] = *language;
    if (direction) result["@direction"] = *direction;
  }
  return result;
}

Outcome<Value> Expander::expand(ContextPtr active, Property property, const Value& element,
                                const std::optional<std::string>& base_url, bool from_map) {
  if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
  if (element.is_null()) return nullptr;
  if (element.is_array()) return expand_array(active, property, element, base_url, from_map);
  if (element.is_object()) {
    return expand_object(std::move(active), property, element, base_url, from_map);
  }
  if (!property || *property == "@graph") return nullptr;
  if (const TermDefinition* definition = active->find(*property);
      definition && definition->context) {
    JSONLD_ASSIGN(active, scoped_.apply(active, *definition, {}));
  }
  return expand_value(*active, *property, element);
}

Outcome<Value> Expander::expand_array(const ContextPtr& active, Property property,
                                      const Value& element,
                                      const std::optional<std::string>& base_url, bool from_map) {
  const TermDefinition* definition = property ? active->find(*property) : nullptr;
  const bool list_container = definition && definition->has_container("@list");
  Value result = Array();
  for (const Value& item : element.array()) {
    JSONLD_ASSIGN(Value expanded, expand(active, property, item, base_url, from_map));
    if (list_container && expanded.is_array()) expanded = object_of("@list", std::move(expanded));
    if (expanded.is_array()) {
      for (Value& member : expanded.array()) result.push_back(std::move(member));
    } else if (!expanded.is_null()) {
      result.push_back(std::move(expanded));
    }
  }
  return result;
}

Outcome<Value> Expander::expand_object(ContextPtr active, Property property, const Value& element,
                                       const std::optional<std::string>& base_url, bool from_map) {
  const ContextPtr original = active;
  const TermDefinition* definition = property ? original->find(*property) : nullptr;
  if (active->previous && !from_map) {
    bool value_or_reference = false;
    for (const auto& [key, value] : element.object()) {
      auto expanded = expand_iri(*active, key, false, true);
      if (expanded == "@value" || (element.size() == 1 && expanded == "@id")) {
        value_or_reference = true;
      }
    }
    if (!value_or_reference) active = active->previous;
  }
  if (definition && definition->context) {
    JSONLD_ASSIGN(active, scoped_.apply(active, *definition, {.override_protected = true}));
  }
  if (element.contains("@context")) {
    JSONLD_ASSIGN(active, process_context(active, element["@context"], base_url, documents_));
    if (!property) declare_prefixes(*active);
  }
  JSONLD_ASSIGN(const ElementScope scope, scope_of_types(active, element, base_url));
  Value result = Object();
  JSONLD_TRY(expand_entries(scope, property, element, result));
  return finish_object(std::move(result), property);
}

// Applies the scoped contexts of the element's types, in the order of their terms.
Outcome<Expander::ElementScope> Expander::scope_of_types(
    const ContextPtr& active, const Value& element, const std::optional<std::string>& base_url) {
  ElementScope scope{active, active, std::nullopt, base_url};
  bool first_type_entry = true;
  for (const auto& [key, value] : element.object()) {
    if (expand_iri(*active, key, false, true) != "@type") continue;
    std::vector<std::string> terms;
    for_each_item(value, [&](const Value& term) {
      if (term.is_string()) terms.push_back(term.as_string());
    });
    std::ranges::sort(terms);
    for (const auto& term : terms) {
      const TermDefinition* scoped = scope.type_scoped->find(term);
      if (scoped && scoped->context) {
        JSONLD_ASSIGN(scope.active, scoped_.apply(scope.active, *scoped, {.propagate = false}));
      }
    }
    const Value& last = value.is_array() && !value.empty() ? value.array().back() : value;
    if (first_type_entry && last.is_string()) {
      scope.input_type = expand_iri(*scope.active, last.as_string(), true, true);
    }
    first_type_entry = false;
  }
  return scope;
}

Status Expander::expand_entries(const ElementScope& scope, Property property, const Value& element,
                                Value& result) {
  std::vector<std::string> nests;
  for (const auto& [key, value] : element.object()) {
    if (key == "@context") continue;
    auto expanded = expand_iri(*scope.active, key, false, true);
    if (!expanded || (expanded->find(':') == std::string::npos && !is_keyword(*expanded))) {
      continue;
    }
    if (*expanded == "@nest") {
      if (property == "@reverse") return fail("invalid reverse property map", key);
      nests.push_back(key);
    } else if (is_keyword(*expanded)) {
      JSONLD_TRY(expand_keyword(scope, property, *expanded, value, result));
    } else {
      JSONLD_TRY(expand_property(scope, key, *expanded, value, result));
    }
  }
  for (const auto& nesting_key : nests) {
    JSONLD_TRY(expand_nested(scope, nesting_key, element, result));
  }
  return {};
}

Status Expander::expand_nested(const ElementScope& scope, const std::string& nesting_key,
                               const Value& element, Value& result) {
  // Nested properties may nest further, one call per level, without passing through expand().
  if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
  // A nesting key may carry a scoped context for the properties nested under it.
  ElementScope nested_scope = scope;
  const TermDefinition* nesting = scope.active->find(nesting_key);
  if (nesting && nesting->context) {
    JSONLD_ASSIGN(nested_scope.active,
                  scoped_.apply(scope.active, *nesting, {.override_protected = true}));
  }
  return for_each_item(element[nesting_key], [&](const Value& nested) -> Status {
    if (!nested.is_object()) return fail("invalid @nest value", nested.dump());
    for (const auto& [key, value] : nested.object()) {
      if (expand_iri(*nested_scope.active, key, false, true) == "@value") {
        return fail("invalid @nest value", nested.dump());
      }
    }
    return expand_entries(nested_scope, std::string_view(nesting_key), nested, result);
  });
}

Status Expander::expand_keyword(const ElementScope& scope, Property property,
                                const std::string& keyword, const Value& value, Value& result) {
  const ContextPtr& active = scope.active;
  if (property == "@reverse") return fail("invalid reverse property map", keyword);
  if (result.contains(keyword) && keyword != "@included" && keyword != "@type") {
    return fail("colliding keywords", keyword);
  }
  Value expanded;
  if (keyword == "@id") {
    if (!value.is_string()) return fail("invalid @id value", value.dump());
    // An @id in keyword form expands to null; the node is then dropped from the node map.
    auto iri = expand_iri(*active, value.as_string(), true, false);
    result["@id"] = iri ? Value(*iri) : Value();
    return {};
  } else if (keyword == "@type") {
    if (!value.is_string() &&
        !(value.is_array() && std::ranges::all_of(value.array(), &Value::is_string))) {
      return fail("invalid type value", value.dump());
    }
    auto expand_type = [&](const Value& type) -> Value {
      auto iri = expand_iri(*scope.type_scoped, type.as_string(), true, true);
      return iri ? Value(*iri) : Value();
    };
    if (value.is_string()) {
      expanded = expand_type(value);
    } else {
      expanded = Array();
      for (const Value& type : value.array()) {
        if (Value iri = expand_type(type); !iri.is_null()) expanded.push_back(std::move(iri));
      }
    }
    if (result.contains("@type")) {
      Array merged = as_array(std::move(result["@type"]));
      for (Value& type : as_array(std::move(expanded))) merged.push_back(std::move(type));
      expanded = std::move(merged);
    }
  } else if (keyword == "@graph") {
    JSONLD_ASSIGN(Value graph, expand(active, "@graph", value, scope.base_url, false));
    expanded = as_array(std::move(graph));
  } else if (keyword == "@included") {
    JSONLD_ASSIGN(Value included, expand(active, std::nullopt, value, scope.base_url, false));
    expanded = as_array(std::move(included));
    for (const Value& item : expanded.array()) {
      if (!is_node_object(item)) return fail("invalid @included value", item.dump());
    }
    if (result.contains("@included")) {
      Value merged = std::move(result["@included"]);
      for (Value& item : expanded.array()) merged.push_back(std::move(item));
      expanded = std::move(merged);
    }
  } else if (keyword == "@value") {
    if (scope.input_type != "@json" && (value.is_object() || value.is_array())) {
      return fail("invalid value object value", value.dump());
    }
    result["@value"] = value;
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
    if (!property || *property == "@graph") return {};
    JSONLD_ASSIGN(Value list, expand(active, property, value, scope.base_url, false));
    expanded = as_array(std::move(list));
  } else if (keyword == "@set") {
    JSONLD_ASSIGN(expanded, expand(active, property, value, scope.base_url, false));
  } else if (keyword == "@reverse") {
    return expand_reverse(scope, value, result);
  } else {
    return {};  // @context was skipped; framing keywords mean nothing here
  }
  if (!expanded.is_null()) result[keyword] = std::move(expanded);
  return {};
}

Status Expander::expand_reverse(const ElementScope& scope, const Value& value, Value& result) {
  if (!value.is_object()) return fail("invalid @reverse value", value.dump());
  JSONLD_ASSIGN(Value expanded, expand(scope.active, "@reverse", value, scope.base_url, false));
  if (!expanded.is_object()) return {};
  for (auto& [reverse_key, items] : expanded.object()) {
    if (reverse_key == "@reverse") {
      for (auto& [forward, forward_items] : items.object()) {
        add_value(result, forward, std::move(forward_items));
      }
      continue;
    }
    Value& reverse_map = result["@reverse"];
    for (Value& item : items.array()) {
      if (is_value_object(item) || is_list_object(item)) {
        return fail("invalid reverse property value", item.dump());
      }
      add_value(reverse_map, reverse_key, std::move(item));
    }
  }
  return {};
}

Status Expander::expand_property(const ElementScope& scope, const std::string& key,
                                 const std::string& expanded_property, const Value& value,
                                 Value& result) {
  const ContextPtr& active = scope.active;
  const TermDefinition* definition = active->find(key);
  static const TermDefinition kUndefined;
  const TermDefinition& term = definition ? *definition : kUndefined;
  Value expanded;
  if (term.type == "@json") {
    expanded = Object{{"@value", value}, {"@type", "@json"}};
  } else if (term.has_container("@language") && value.is_object()) {
    JSONLD_ASSIGN(expanded, expand_language_map(*active, term, value));
  } else if ((term.has_container("@index") || term.has_container("@type") ||
              term.has_container("@id")) &&
             value.is_object()) {
    JSONLD_ASSIGN(expanded, expand_index_map(active, key, term, value, scope.base_url));
  } else {
    JSONLD_ASSIGN(expanded, expand(active, std::string_view(key), value, scope.base_url, false));
  }
  if (expanded.is_null()) return {};
  if (term.has_container("@list") && !is_list_object(expanded)) {
    expanded = object_of("@list", as_array(std::move(expanded)));
  }
  if (term.has_container("@graph") && !term.has_container("@id") && !term.has_container("@index")) {
    Value graphs = Array();
    for (Value& item : as_array(std::move(expanded))) {
      graphs.push_back(object_of("@graph", as_array(std::move(item))));
    }
    expanded = std::move(graphs);
  }
  if (term.reverse) {
    Value& reverse_map = result["@reverse"];
    for (Value& item : as_array(std::move(expanded))) {
      if (is_value_object(item) || is_list_object(item)) {
        return fail("invalid reverse property value", item.dump());
      }
      add_value(reverse_map, expanded_property, std::move(item));
    }
    return {};
  }
  add_value(result, expanded_property, std::move(expanded));
  return {};
}

Outcome<Value> Expander::expand_language_map(const Context& active,
                                             const TermDefinition& definition, const Value& value) {
  const auto direction = definition.direction ? *definition.direction : active.default_direction;
  Value result = Array();
  for (const auto& [language, items] : value.object()) {
    const bool none = language == "@none" || expand_iri(active, language, false, true) == "@none";
    JSONLD_TRY(for_each_item(items, [&](const Value& item) -> Status {
      if (item.is_null()) return {};
      if (!item.is_string()) return fail("invalid language map value", item.dump());
      Value object = Object{{"@value", item}};
      if (!none) object["@language"] = language;
      if (direction) object["@direction"] = *direction;
      result.push_back(std::move(object));
      return {};
    }));
  }
  return result;
}

Outcome<Value> Expander::expand_index_map(const ContextPtr& active, const std::string& key,
                                          const TermDefinition& definition, const Value& value,
                                          const std::optional<std::string>& base_url) {
  const std::string index_key = definition.index.value_or("@index");
  const bool id_map = definition.has_container("@id");
  const bool type_map = definition.has_container("@type");
  const bool index_map = definition.has_container("@index");
  Value result = Array();
  for (const auto& [index, items] : value.object()) {
    ContextPtr map_context = active;
    if ((id_map || type_map) && active->previous) map_context = active->previous;
    if (type_map) {
      const TermDefinition* scoped = map_context->find(index);
      if (scoped && scoped->context) {
        JSONLD_ASSIGN(map_context, scoped_.apply(map_context, *scoped, {}));
      }
    }
    const auto expanded_index = expand_iri(*active, index, false, true);
    const bool none = expanded_index == "@none";
    Value wrapped;
    if (!items.is_array()) wrapped = Array{items};
    JSONLD_ASSIGN(Value expanded, expand(map_context, std::string_view(key),
                                         items.is_array() ? items : wrapped, base_url, true));
    for (Value& item : as_array(std::move(expanded))) {
      if (definition.has_container("@graph") && !is_graph_object(item)) {
        item = object_of("@graph", as_array(std::move(item)));
      }
      if (index_map && index_key != "@index" && !none) {
        Value reexpanded = expand_value(*active, index_key, index);
        const auto property = expand_iri(*active, index_key, false, true);
        if (!property) continue;
        Value values = as_array(std::move(reexpanded));
        if (item.contains(*property)) {
          for (Value& existing : as_array(std::move(item[*property]))) {
            values.push_back(std::move(existing));
          }
        }
        item[*property] = std::move(values);
        if (is_value_object(item)) return fail("invalid value object", item.dump());
      } else if (index_map && !item.contains("@index") && !none) {
        item["@index"] = index;
      } else if (id_map && !item.contains("@id") && !none) {
        auto iri = expand_iri(*active, index, true, false);
        if (iri) item["@id"] = *iri;
      } else if (type_map && !none && expanded_index) {
        Value types = Array{*expanded_index};
        if (item.contains("@type")) {
          for (Value& type : as_array(std::move(item["@type"]))) types.push_back(std::move(type));
        }
        item["@type"] = std::move(types);
      }
      result.push_back(std::move(item));
    }
  }
  return result;
}

// The checks and simplifications that end the expansion of one object.
Outcome<Value> Expander::finish_object(Value result, Property property) {
  if (result.contains("@value")) {
    static constexpr std::array<std::string_view, 5> kAllowed = {"@direction", "@index",
                                                                 "@language", "@type", "@value"};
    for (const auto& [key, entry] : result.object()) {
      if (std::ranges::find(kAllowed, key) == kAllowed.end()) {
        return fail("invalid value object", result.dump());
      }
    }
    if (result.contains("@type") &&
        (result.contains("@language") || result.contains("@direction"))) {
      return fail("invalid value object", result.dump());
    }
    const Value& value = result["@value"];
    if (result.contains("@type") && result["@type"] == "@json") {
      // a JSON literal may hold any value
    } else if (value.is_null()) {
      return nullptr;
    } else if (!value.is_string() && result.contains("@language")) {
      return fail("invalid language-tagged value", value.dump());
    } else if (result.contains("@type") &&
               (!result["@type"].is_string() || !parse_iri(result["@type"].as_string()))) {
      return fail("invalid typed value", result["@type"].dump());
    }
  } else if (result.contains("@type") && !result["@type"].is_array()) {
    result["@type"] = as_array(std::move(result["@type"]));
  } else if (result.contains("@set") || result.contains("@list")) {
    if (result.size() > 2 || (result.size() == 2 && !result.contains("@index"))) {
      return fail("invalid set or list object", result.dump());
    }
    if (result.contains("@set")) {
      Value set = std::move(result["@set"]);
      result = std::move(set);
    }
  }
  if (result.is_object() && result.size() == 1 && result.contains("@language")) return nullptr;
  if (!property || *property == "@graph") {
    if (result.is_object() &&
        (result.empty() || result.contains("@value") || result.contains("@list"))) {
      return nullptr;
    }
    if (result.is_object() && result.size() == 1 && result.contains("@id")) return nullptr;
  }
  return result;
}

void Expander::declare_prefixes(const Context& context) {
  for (const auto& [term, definition] : context.terms) {
    // Blank-node prefixes name no namespace.
    if (definition.prefix && definition.iri && is_absolute_iri(*definition.iri)) {
      prefixes_.declare(term, *definition.iri);
    }
  }
}

}  // namespace

Outcome<Value> expand_document(const Value& document, const std::optional<std::string>& base,
                               Documents& documents, DeclaredPrefixes& prefixes,
                               std::size_t context_budget) {
  auto initial = std::make_shared<Context>();
  initial->base = base;
  initial->original_base = base;
  JSONLD_ASSIGN(Value result, Expander(documents, prefixes, context_budget)
                                  .expand(initial, std::nullopt, document, base, false));
  if (result.is_object() && result.size() == 1 && result.contains("@graph")) {
    Value graph = std::move(result["@graph"]);
    result = std::move(graph);
  }
  if (result.is_null()) return Array();
  return Value(as_array(std::move(result)));
}

}  // namespace rdf::jsonld
