#include "rdf/jsonld/to_rdf.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "rdf/iri.hpp"
#include "rdf/jsonld/canonical_json.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/term_lexer.hpp"
#include "rdf/vocabulary.hpp"

namespace rdf::jsonld {

namespace {

using vocab::kRdfFirst;
using vocab::kRdfNil;
using vocab::kRdfRest;
using vocab::kRdfType;
using vocab::kXsdBoolean;
using vocab::kXsdDouble;
using vocab::kXsdInteger;

constexpr std::string_view kRdfJson = "http://www.w3.org/1999/02/22-rdf-syntax-ns#JSON";

// graph name -> node identifier -> node object
using NodeMap = std::map<std::string, std::map<std::string, Json>>;

// Hands out blank-node labels that the document does not use.
class FreshLabels {
 public:
  explicit FreshLabels(const Json& expanded) { collect(expanded); }

  std::string next() {
    std::string label;
    do {
      label = "b" + std::to_string(count_++);
    } while (used_.contains(label));
    return label;
  }

 private:
  void collect(const Json& value) {
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      if (text.starts_with("_:")) used_.insert(text.substr(2));
    } else if (value.is_structured()) {
      for (const auto& [key, member] : value.items()) {
        if (key.starts_with("_:")) used_.insert(key.substr(2));
        collect(member);
      }
    }
  }

  absl::flat_hash_set<std::string> used_;
  std::uint64_t count_ = 0;
};

void add_unique(Json& node, const std::string& property, Json value) {
  Json& values = node[property];
  if (values.is_null()) values = Json::array();
  for (const Json& existing : values) {
    if (existing == value) return;
  }
  values.push_back(std::move(value));
}

// The node map generation algorithm.
class NodeMapBuilder {
 public:
  NodeMapBuilder(NodeMap& map, FreshLabels& labels) : map_(map), labels_(labels) {}

  // The node whose property is being filled; the node map keeps both alive and in place.
  struct Subject {
    std::string_view id;
    Json* node = nullptr;
    bool reverse = false;  // the element is the subject of a reverse property of `id`
  };

  // Moves the values of the expanded element into the node map.
  void add(Json& element, const std::string& graph, const Subject* subject,
           const std::string* property, Json* list) {
    if (element.is_array()) {
      for (Json& item : element) add(item, graph, subject, property, list);
      return;
    }
    if (!element.is_object()) return;
    if (element.contains("@value")) {
      if (list) {
        (*list)["@list"].push_back(std::move(element));
      } else if (subject && property) {
        add_unique(*subject->node, *property, std::move(element));
      }
      return;
    }
    if (element.contains("@list")) {
      Json result{{"@list", Json::array()}};
      add(element["@list"], graph, subject, property, &result);
      if (list) {
        (*list)["@list"].push_back(std::move(result));
      } else if (subject && property) {
        Json& values = (*subject->node)[*property];
        if (values.is_null()) values = Json::array();
        values.push_back(std::move(result));
      }
      return;
    }
    add_node(element, graph, subject, property, list);
  }

 private:
  void add_node(Json& element, const std::string& graph, const Subject* subject,
                const std::string* property, Json* list) {
    if (element.contains("@id") && !element["@id"].is_string()) return;
    auto [entry, created] = map_[graph].try_emplace(
        element.contains("@id") ? element["@id"].get<std::string>() : "_:" + labels_.next());
    const std::string& id = entry->first;
    Json& node = entry->second;
    if (created) node = Json{{"@id", id}};
    if (subject && subject->reverse && property) {
      add_unique(node, *property, Json{{"@id", subject->id}});
    } else if (property) {
      Json reference{{"@id", id}};
      if (list) {
        (*list)["@list"].push_back(std::move(reference));
      } else if (subject) {
        add_unique(*subject->node, *property, reference);
      }
    }
    if (element.contains("@type")) {
      for (Json& type : element["@type"]) add_unique(node, "@type", std::move(type));
    }
    if (element.contains("@index")) {
      if (node.contains("@index") && node["@index"] != element["@index"]) {
        fail("conflicting indexes", id);
      }
      node["@index"] = element["@index"];
    }
    if (element.contains("@reverse")) {
      const Subject referenced{id, &node, true};
      for (auto& [reverse_property, values] : element["@reverse"].items()) {
        add(values, graph, &referenced, &reverse_property, nullptr);
      }
    }
    if (element.contains("@graph")) add(element["@graph"], id, nullptr, nullptr, nullptr);
    if (element.contains("@included")) {
      add(element["@included"], graph, nullptr, nullptr, nullptr);
    }
    const Subject self{id, &node, false};
    for (auto& [key, value] : element.items()) {
      if (key == "@id" || key == "@type" || key == "@index" || key == "@reverse" ||
          key == "@graph" || key == "@included") {
        continue;
      }
      if (!node.contains(key)) node[key] = Json::array();
      add(value, graph, &self, &key, nullptr);
    }
  }

  NodeMap& map_;
  FreshLabels& labels_;
};

bool well_formed_iri(std::string_view text) {
  return parse_iri(text).has_value();
}

bool well_formed_language(std::string_view tag) {
  std::size_t run = 0;
  bool first = true;
  for (std::size_t i = 0; i <= tag.size(); ++i) {
    if (i == tag.size() || tag[i] == '-') {
      if (run == 0 || run > 8) return false;
      run = 0;
      first = false;
      continue;
    }
    const char c = tag[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(!first && c >= '0' && c <= '9')) return false;
    ++run;
  }
  return true;
}

// The canonical xsd:double form: one digit before the point, at least one after, "E" and the
// exponent without padding ("1.1E1").
std::string xsd_double(double value) {
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  std::string out(text.substr(0, e));
  if (out.find('.') == std::string::npos) out += ".0";
  out += 'E';
  std::string_view exponent = text.substr(e + 1);
  if (exponent.starts_with('-')) {
    out += '-';
  }
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
  return out;
}

// Whether a blank-node identifier's label can be written in N-Triples as it stands.
bool writable_blank_label(std::string_view id) {
  TermLexer lexer(id);
  std::string_view label;
  return lexer.read_blank_label(label) && lexer.at_end();
}

struct Triple {
  Term subject;
  Term predicate;
  Term object;
};

// Holds the text of an object term that the node map does not hold itself.
struct ObjectText {
  std::string lexical;
  Term list_head;
};

// Writes the statements of a node map; terms view the node map's text wherever they can.
class RdfWriter {
 public:
  RdfWriter(const ReaderOptions& options, QuadSink& sink, FreshLabels& labels)
      : options_(options), sink_(sink), labels_(labels) {}

  void write(const NodeMap& map) {
    for (const auto& [graph_name, nodes] : map) {
      std::optional<TermView> graph;
      if (graph_name != "@default") {
        graph = id_term(graph_name);
        if (!graph) continue;
      }
      for (const auto& [subject_id, node] : nodes) {
        if (const auto subject = id_term(subject_id)) write_node(*subject, node, graph);
      }
    }
  }

 private:
  void write_node(TermView subject, const Json& node, std::optional<TermView> graph) {
    for (const auto& [property, values] : node.items()) {
      if (property == "@type") {
        for (const Json& type : values) {
          if (auto object = id_term(type.get_ref<const std::string&>())) {
            emit(subject, TermView::iri(kRdfType), *object, graph);
          }
        }
        continue;
      }
      if (is_keyword(property) || property.starts_with("_:") || !well_formed_iri(property)) {
        continue;
      }
      const TermView predicate = TermView::iri(property);
      for (const Json& item : values) {
        std::vector<Triple> list_triples;
        ObjectText text;
        if (auto object = object_to_rdf(item, text, list_triples)) {
          emit(subject, predicate, *object, graph);
        }
        for (const auto& triple : list_triples) {
          emit(triple.subject, triple.predicate, triple.object, graph);
        }
      }
    }
  }

  // The RDF term of a node identifier, viewing the identifier's own text. JSON-LD allows any
  // text after "_:"; a label N-Triples cannot write gets a fresh one, the same at every use.
  std::optional<TermView> id_term(std::string_view id) {
    if (id.starts_with("_:")) {
      if (writable_blank_label(id)) return TermView::blank(id.substr(2));
      auto [entry, added] = relabelled_.try_emplace(std::string(id));
      if (added) entry->second = labels_.next();
      return TermView::blank(entry->second);
    }
    if (!well_formed_iri(id)) return std::nullopt;
    return TermView::iri(id);
  }

  void emit(TermView s, TermView p, TermView o, std::optional<TermView> graph) {
    if (graph && !options_.keep_named_graphs) fail("Named graphs are not allowed");
    sink_.on_quad({s, p, o, graph});
  }

  std::optional<TermView> object_to_rdf(const Json& item, ObjectText& text,
                                        std::vector<Triple>& list_triples) {
    if (item.contains("@list")) {
      text.list_head = list_to_rdf(item["@list"], list_triples);
      return text.list_head.view();
    }
    if (!item.contains("@value")) return id_term(item["@id"].get_ref<const std::string&>());
    const Json& value = item["@value"];
    std::string_view datatype;
    if (item.contains("@type")) datatype = item["@type"].get_ref<const std::string&>();
    if (!datatype.empty() && datatype != "@json" && !well_formed_iri(datatype)) {
      return std::nullopt;
    }
    const std::string* language =
        item.contains("@language") ? &item["@language"].get_ref<const std::string&>() : nullptr;
    if (language && !well_formed_language(*language)) return std::nullopt;
    std::string_view lexical;
    if (datatype == "@json") {
      text.lexical = canonical_json(value);
      lexical = text.lexical;
      datatype = kRdfJson;
    } else if (value.is_boolean()) {
      lexical = value.get<bool>() ? "true" : "false";
      if (datatype.empty()) datatype = kXsdBoolean;
    } else if (value.is_number()) {
      text.lexical = number_lexical(value, datatype);
      lexical = text.lexical;
    } else if (value.is_string()) {
      lexical = value.get_ref<const std::string&>();
    } else {
      return std::nullopt;
    }
    if (!datatype.empty() && datatype != kXsdString) return TermView::typed(lexical, datatype);
    if (language) return TermView::tagged(lexical, *language);
    return TermView::literal(lexical);
  }

  static std::string number_lexical(const Json& value, std::string_view& datatype) {
    const double number = value.get<double>();
    const bool fractional = value.is_number_float() && number != std::trunc(number);
    if (fractional || datatype == kXsdDouble || std::fabs(number) >= 1e21) {
      if (datatype.empty()) datatype = kXsdDouble;
      return xsd_double(number);
    }
    if (datatype.empty()) datatype = kXsdInteger;
    if (value.is_number_integer()) return value.dump();
    if (number == 0) return "0";  // no "-0" for a negative zero
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 0).ptr;
    return std::string(buffer, end);
  }

  Term list_to_rdf(const Json& items, std::vector<Triple>& list_triples) {
    if (items.empty()) return Term::iri(std::string(kRdfNil));
    std::vector<Term> cells;
    cells.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) cells.push_back(Term::blank(labels_.next()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      ObjectText text;
      if (auto object = object_to_rdf(items[i], text, list_triples)) {
        list_triples.push_back({cells[i], Term::iri(std::string(kRdfFirst)), Term(*object)});
      }
      list_triples.push_back(
          {cells[i], Term::iri(std::string(kRdfRest)),
           i + 1 < cells.size() ? cells[i + 1] : Term::iri(std::string(kRdfNil))});
    }
    return cells.front();
  }

  const ReaderOptions& options_;
  QuadSink& sink_;
  FreshLabels& labels_;
  std::map<std::string, std::string, std::less<>> relabelled_;  // node-based: views stay valid
};

}  // namespace

void to_rdf(Json expanded, const ReaderOptions& options, QuadSink& sink) {
  FreshLabels labels(expanded);
  NodeMap map;
  NodeMapBuilder(map, labels).add(expanded, "@default", nullptr, nullptr, nullptr);
  expanded = Json();  // the node map holds all it needs
  RdfWriter(options, sink, labels).write(map);
}

}  // namespace rdf::jsonld
