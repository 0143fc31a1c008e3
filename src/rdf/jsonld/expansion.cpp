#include "rdf/jsonld/expansion.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "rdf/iri.hpp"
#include "rdf/jsonld/error.hpp"

namespace rdf::jsonld {

namespace {

using Property = std::optional<std::string_view>;  // the active property; nullopt is null

Json as_array(Json value) {
  if (value.is_array()) return value;
  return Json::array({std::move(value)});
}

// Calls `visit` with each member of an array, or with a value that is not one.
template <typename Visit>
void for_each_item(const Json& value, Visit&& visit) {
  if (!value.is_array()) return visit(value);
  for (const Json& item : value) visit(item);
}

// Appends a value, or every member of an array, to the array under `key`.
void add_value(Json& object, const std::string& key, Json value) {
  Json& values = object[key];
  if (values.is_null()) values = Json::array();
  if (value.is_array()) {
    for (Json& item : value) values.push_back(std::move(item));
  } else {
    values.push_back(std::move(value));
  }
}

bool is_list_object(const Json& value) {
  return value.is_object() && value.contains("@list");
}
bool is_value_object(const Json& value) {
  return value.is_object() && value.contains("@value");
}
bool is_graph_object(const Json& value) {
  if (!value.is_object() || !value.contains("@graph")) return false;
  return std::ranges::all_of(value.items(), [](const auto& entry) {
    return entry.key() == "@graph" || entry.key() == "@id" || entry.key() == "@index" ||
           entry.key() == "@context";
  });
}
bool is_node_object(const Json& value) {
  return value.is_object() && !value.contains("@value") && !value.contains("@list") &&
         !value.contains("@set");
}

class Expander {
 public:
  Expander(Documents& documents, DeclaredPrefixes& prefixes)
      : documents_(documents), prefixes_(prefixes) {}

  Json expand(ContextPtr active, Property property, const Json& element,
              const std::optional<std::string>& base_url, bool from_map);

 private:
  // What the entries of one element share while they are expanded.
  struct ElementScope {
    ContextPtr active;
    ContextPtr type_scoped;
    std::optional<std::string> input_type;
    const std::optional<std::string>& base_url;
  };

  Json expand_array(const ContextPtr& active, Property property, const Json& element,
                    const std::optional<std::string>& base_url, bool from_map);
  Json expand_object(ContextPtr active, Property property, const Json& element,
                     const std::optional<std::string>& base_url, bool from_map);
  void expand_entries(const ElementScope& scope, Property property, const Json& element,
                      Json& result);
  void expand_keyword(const ElementScope& scope, Property property, const std::string& keyword,
                      const Json& value, Json& result);
  void expand_property(const ElementScope& scope, const std::string& key,
                       const std::string& expanded_property, const Json& value, Json& result);
  Json expand_language_map(const Context& active, const TermDefinition& definition,
                           const Json& value);
  Json expand_index_map(const ContextPtr& active, const std::string& key,
                        const TermDefinition& definition, const Json& value,
                        const std::optional<std::string>& base_url);
  Json finish_object(Json result, Property property);
  void declare_prefixes(const Context& context);

  Documents& documents_;
  DeclaredPrefixes& prefixes_;
};

// The value expansion algorithm: a scalar as a value object or a node reference.
Json expand_value(const Context& active, std::string_view property, const Json& value) {
  const TermDefinition* definition = active.find(property);
  const std::optional<std::string> type = definition ? definition->type : std::nullopt;
  if (value.is_string() && (type == "@id" || type == "@vocab")) {
    auto iri = expand_iri(active, value.get<std::string>(), true, type == "@vocab");
    if (!iri) return nullptr;
    return Json{{"@id", *iri}};
  }
  Json result{{"@value", value}};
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

Json Expander::expand(ContextPtr active, Property property, const Json& element,
                      const std::optional<std::string>& base_url, bool from_map) {
  if (element.is_null()) return nullptr;
  if (element.is_array()) return expand_array(active, property, element, base_url, from_map);
  if (element.is_object()) {
    return expand_object(std::move(active), property, element, base_url, from_map);
  }
  if (!property || *property == "@graph") return nullptr;
  if (const TermDefinition* definition = active->find(*property);
      definition && definition->context) {
    active = process_context(active, *definition->context, definition->base_url, documents_);
  }
  return expand_value(*active, *property, element);
}

Json Expander::expand_array(const ContextPtr& active, Property property, const Json& element,
                            const std::optional<std::string>& base_url, bool from_map) {
  const TermDefinition* definition = property ? active->find(*property) : nullptr;
  const bool list_container = definition && definition->has_container("@list");
  Json result = Json::array();
  for (const Json& item : element) {
    Json expanded = expand(active, property, item, base_url, from_map);
    if (list_container && expanded.is_array()) expanded = Json{{"@list", std::move(expanded)}};
    if (expanded.is_array()) {
      for (Json& member : expanded) result.push_back(std::move(member));
    } else if (!expanded.is_null()) {
      result.push_back(std::move(expanded));
    }
  }
  return result;
}

Json Expander::expand_object(ContextPtr active, Property property, const Json& element,
                             const std::optional<std::string>& base_url, bool from_map) {
  const ContextPtr original = active;
  const TermDefinition* definition = property ? original->find(*property) : nullptr;
  if (active->previous && !from_map) {
    bool value_or_reference = false;
    for (const auto& [key, value] : element.items()) {
      auto expanded = expand_iri(*active, key, false, true);
      if (expanded == "@value" || (element.size() == 1 && expanded == "@id")) {
        value_or_reference = true;
      }
    }
    if (!value_or_reference) active = active->previous;
  }
  if (definition && definition->context) {
    active = process_context(active, *definition->context, definition->base_url, documents_,
                             {.override_protected = true});
  }
  if (element.contains("@context")) {
    active = process_context(active, element["@context"], base_url, documents_);
    if (!property) declare_prefixes(*active);
  }
  ElementScope scope{active, active, std::nullopt, base_url};
  bool first_type_entry = true;
  for (const auto& [key, value] : element.items()) {
    if (expand_iri(*active, key, false, true) != "@type") continue;
    std::vector<std::string> terms;
    for_each_item(value, [&](const Json& term) {
      if (term.is_string()) terms.push_back(term.get<std::string>());
    });
    std::ranges::sort(terms);
    for (const auto& term : terms) {
      const TermDefinition* scoped = scope.type_scoped->find(term);
      if (scoped && scoped->context) {
        scope.active = process_context(scope.active, *scoped->context, scoped->base_url, documents_,
                                       {.propagate = false});
      }
    }
    const Json& last = value.is_array() && !value.empty() ? value.back() : value;
    if (first_type_entry && last.is_string()) {
      scope.input_type = expand_iri(*scope.active, last.get<std::string>(), true, true);
    }
    first_type_entry = false;
  }
  Json result = Json::object();
  expand_entries(scope, property, element, result);
  return finish_object(std::move(result), property);
}

void Expander::expand_entries(const ElementScope& scope, Property property, const Json& element,
                              Json& result) {
  std::vector<std::string> nests;
  for (const auto& [key, value] : element.items()) {
    if (key == "@context") continue;
    auto expanded = expand_iri(*scope.active, key, false, true);
    if (!expanded || (expanded->find(':') == std::string::npos && !is_keyword(*expanded))) {
      continue;
    }
    if (*expanded == "@nest") {
      if (property == "@reverse") fail("invalid reverse property map", key);
      nests.push_back(key);
    } else if (is_keyword(*expanded)) {
      expand_keyword(scope, property, *expanded, value, result);
    } else {
      expand_property(scope, key, *expanded, value, result);
    }
  }
  for (const auto& nesting_key : nests) {
    // A nesting key may carry a scoped context for the properties nested under it.
    ElementScope nested_scope = scope;
    const TermDefinition* nesting = scope.active->find(nesting_key);
    if (nesting && nesting->context) {
      nested_scope.active = process_context(scope.active, *nesting->context, nesting->base_url,
                                            documents_, {.override_protected = true});
    }
    for_each_item(element[nesting_key], [&](const Json& nested) {
      if (!nested.is_object()) fail("invalid @nest value", nested.dump());
      for (const auto& [key, value] : nested.items()) {
        if (expand_iri(*nested_scope.active, key, false, true) == "@value") {
          fail("invalid @nest value", nested.dump());
        }
      }
      expand_entries(nested_scope, std::string_view(nesting_key), nested, result);
    });
  }
}

void Expander::expand_keyword(const ElementScope& scope, Property property,
                              const std::string& keyword, const Json& value, Json& result) {
  const ContextPtr& active = scope.active;
  if (property == "@reverse") fail("invalid reverse property map", keyword);
  if (result.contains(keyword) && keyword != "@included" && keyword != "@type") {
    fail("colliding keywords", keyword);
  }
  Json expanded;
  if (keyword == "@id") {
    if (!value.is_string()) fail("invalid @id value", value.dump());
    // An @id in keyword form expands to null; the node is then dropped from the node map.
    auto iri = expand_iri(*active, value.get<std::string>(), true, false);
    result["@id"] = iri ? Json(*iri) : Json();
    return;
  } else if (keyword == "@type") {
    if (!value.is_string() && !(value.is_array() && std::ranges::all_of(value, [](const Json& v) {
                                  return v.is_string();
                                }))) {
      fail("invalid type value", value.dump());
    }
    auto expand_type = [&](const Json& type) -> Json {
      auto iri = expand_iri(*scope.type_scoped, type.get<std::string>(), true, true);
      return iri ? Json(*iri) : Json();
    };
    if (value.is_string()) {
      expanded = expand_type(value);
    } else {
      expanded = Json::array();
      for (const Json& type : value) {
        if (Json iri = expand_type(type); !iri.is_null()) expanded.push_back(std::move(iri));
      }
    }
    if (result.contains("@type")) {
      Json merged = as_array(std::move(result["@type"]));
      for (Json& type : as_array(std::move(expanded))) merged.push_back(std::move(type));
      expanded = std::move(merged);
    }
  } else if (keyword == "@graph") {
    expanded = as_array(expand(active, "@graph", value, scope.base_url, false));
  } else if (keyword == "@included") {
    expanded = as_array(expand(active, std::nullopt, value, scope.base_url, false));
    for (const Json& item : expanded) {
      if (!is_node_object(item)) fail("invalid @included value", item.dump());
    }
    if (result.contains("@included")) {
      Json merged = std::move(result["@included"]);
      for (Json& item : expanded) merged.push_back(std::move(item));
      expanded = std::move(merged);
    }
  } else if (keyword == "@value") {
    if (scope.input_type != "@json" && (value.is_object() || value.is_array())) {
      fail("invalid value object value", value.dump());
    }
    result["@value"] = value;
    return;
  } else if (keyword == "@language") {
    if (!value.is_string()) fail("invalid language-tagged string", value.dump());
    expanded = value;
  } else if (keyword == "@direction") {
    if (value != "ltr" && value != "rtl") fail("invalid base direction", value.dump());
    expanded = value;
  } else if (keyword == "@index") {
    if (!value.is_string()) fail("invalid @index value", value.dump());
    expanded = value;
  } else if (keyword == "@list") {
    if (!property || *property == "@graph") return;
    expanded = as_array(expand(active, property, value, scope.base_url, false));
  } else if (keyword == "@set") {
    expanded = expand(active, property, value, scope.base_url, false);
  } else if (keyword == "@reverse") {
    if (!value.is_object()) fail("invalid @reverse value", value.dump());
    expanded = expand(active, "@reverse", value, scope.base_url, false);
    for (auto& [reverse_key, items] : expanded.items()) {
      if (reverse_key == "@reverse") {
        for (auto& [forward, forward_items] : items.items()) {
          add_value(result, forward, std::move(forward_items));
        }
        continue;
      }
      Json& reverse_map = result["@reverse"];
      for (const Json& item : items) {
        if (is_value_object(item) || is_list_object(item)) {
          fail("invalid reverse property value", item.dump());
        }
        add_value(reverse_map, reverse_key, item);
      }
    }
    return;
  } else {
    return;  // @context was skipped; framing keywords mean nothing here
  }
  if (!expanded.is_null()) result[keyword] = std::move(expanded);
}

void Expander::expand_property(const ElementScope& scope, const std::string& key,
                               const std::string& expanded_property, const Json& value,
                               Json& result) {
  const ContextPtr& active = scope.active;
  const TermDefinition* definition = active->find(key);
  static const TermDefinition kUndefined;
  const TermDefinition& term = definition ? *definition : kUndefined;
  Json expanded;
  if (term.type == "@json") {
    expanded = Json{{"@value", value}, {"@type", "@json"}};
  } else if (term.has_container("@language") && value.is_object()) {
    expanded = expand_language_map(*active, term, value);
  } else if ((term.has_container("@index") || term.has_container("@type") ||
              term.has_container("@id")) &&
             value.is_object()) {
    expanded = expand_index_map(active, key, term, value, scope.base_url);
  } else {
    expanded = expand(active, std::string_view(key), value, scope.base_url, false);
  }
  if (expanded.is_null()) return;
  if (term.has_container("@list") && !is_list_object(expanded)) {
    expanded = Json{{"@list", as_array(std::move(expanded))}};
  }
  if (term.has_container("@graph") && !term.has_container("@id") && !term.has_container("@index")) {
    Json graphs = Json::array();
    for (Json& item : as_array(std::move(expanded))) {
      graphs.push_back(Json{{"@graph", as_array(std::move(item))}});
    }
    expanded = std::move(graphs);
  }
  if (term.reverse) {
    Json& reverse_map = result["@reverse"];
    for (const Json& item : as_array(expanded)) {
      if (is_value_object(item) || is_list_object(item)) {
        fail("invalid reverse property value", item.dump());
      }
      add_value(reverse_map, expanded_property, item);
    }
    return;
  }
  add_value(result, expanded_property, std::move(expanded));
}

Json Expander::expand_language_map(const Context& active, const TermDefinition& definition,
                                   const Json& value) {
  const auto direction = definition.direction ? *definition.direction : active.default_direction;
  Json result = Json::array();
  for (const auto& [language, items] : value.items()) {
    const bool none = language == "@none" || expand_iri(active, language, false, true) == "@none";
    for_each_item(items, [&](const Json& item) {
      if (item.is_null()) return;
      if (!item.is_string()) fail("invalid language map value", item.dump());
      Json object{{"@value", item}};
      if (!none) object["@language"] = language;
      if (direction) object["@direction"] = *direction;
      result.push_back(std::move(object));
    });
  }
  return result;
}

Json Expander::expand_index_map(const ContextPtr& active, const std::string& key,
                                const TermDefinition& definition, const Json& value,
                                const std::optional<std::string>& base_url) {
  const std::string index_key = definition.index.value_or("@index");
  const bool id_map = definition.has_container("@id");
  const bool type_map = definition.has_container("@type");
  const bool index_map = definition.has_container("@index");
  Json result = Json::array();
  for (const auto& [index, items] : value.items()) {
    ContextPtr map_context = active;
    if ((id_map || type_map) && active->previous) map_context = active->previous;
    if (type_map) {
      const TermDefinition* scoped = map_context->find(index);
      if (scoped && scoped->context) {
        map_context = process_context(map_context, *scoped->context, scoped->base_url, documents_);
      }
    }
    const auto expanded_index = expand_iri(*active, index, false, true);
    const bool none = expanded_index == "@none";
    Json expanded =
        items.is_array()
            ? expand(map_context, std::string_view(key), items, base_url, true)
            : expand(map_context, std::string_view(key), Json::array({items}), base_url, true);
    for (Json& item : as_array(std::move(expanded))) {
      if (definition.has_container("@graph") && !is_graph_object(item)) {
        item = Json{{"@graph", as_array(std::move(item))}};
      }
      if (index_map && index_key != "@index" && !none) {
        Json reexpanded = expand_value(*active, index_key, index);
        const auto property = expand_iri(*active, index_key, false, true);
        if (!property) continue;
        Json values = Json::array({std::move(reexpanded)});
        if (item.contains(*property)) {
          for (Json& existing : as_array(std::move(item[*property]))) {
            values.push_back(std::move(existing));
          }
        }
        item[*property] = std::move(values);
        if (is_value_object(item)) fail("invalid value object", item.dump());
      } else if (index_map && !item.contains("@index") && !none) {
        item["@index"] = index;
      } else if (id_map && !item.contains("@id") && !none) {
        auto iri = expand_iri(*active, index, true, false);
        if (iri) item["@id"] = *iri;
      } else if (type_map && !none && expanded_index) {
        Json types = Json::array({*expanded_index});
        if (item.contains("@type")) {
          for (Json& type : as_array(std::move(item["@type"]))) types.push_back(std::move(type));
        }
        item["@type"] = std::move(types);
      }
      result.push_back(std::move(item));
    }
  }
  return result;
}

// The checks and simplifications that end the expansion of one object.
Json Expander::finish_object(Json result, Property property) {
  if (result.contains("@value")) {
    static constexpr std::array<std::string_view, 5> kAllowed = {"@direction", "@index",
                                                                 "@language", "@type", "@value"};
    for (const auto& [key, entry] : result.items()) {
      if (std::ranges::find(kAllowed, key) == kAllowed.end()) {
        fail("invalid value object", result.dump());
      }
    }
    if (result.contains("@type") &&
        (result.contains("@language") || result.contains("@direction"))) {
      fail("invalid value object", result.dump());
    }
    const Json& value = result["@value"];
    if (result.contains("@type") && result["@type"] == "@json") {
      // a JSON literal may hold any value
    } else if (value.is_null()) {
      return nullptr;
    } else if (!value.is_string() && result.contains("@language")) {
      fail("invalid language-tagged value", value.dump());
    } else if (result.contains("@type") &&
               (!result["@type"].is_string() || !parse_iri(result["@type"].get<std::string>()))) {
      fail("invalid typed value", result["@type"].dump());
    }
  } else if (result.contains("@type") && !result["@type"].is_array()) {
    result["@type"] = Json::array({std::move(result["@type"])});
  } else if (result.contains("@set") || result.contains("@list")) {
    if (result.size() > 2 || (result.size() == 2 && !result.contains("@index"))) {
      fail("invalid set or list object", result.dump());
    }
    if (result.contains("@set")) {
      Json set = std::move(result["@set"]);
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

Json expand_document(const Json& document, const std::optional<std::string>& base,
                     Documents& documents, DeclaredPrefixes& prefixes) {
  auto initial = std::make_shared<Context>();
  initial->base = base;
  initial->original_base = base;
  Json result = Expander(documents, prefixes).expand(initial, std::nullopt, document, base, false);
  if (result.is_object() && result.size() == 1 && result.contains("@graph")) {
    Json graph = std::move(result["@graph"]);
    result = std::move(graph);
  }
  if (result.is_null()) return Json::array();
  return as_array(std::move(result));
}

}  // namespace rdf::jsonld
