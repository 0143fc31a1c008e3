#include "rdf/jsonld/to_rdf.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <unordered_set>

#include "rdf/concat.hpp"
#include "rdf/iri.hpp"
#include "rdf/jsonld/canonical_json.hpp"
#include "rdf/stack_guard.hpp"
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
using NodeMap = std::map<std::string, std::map<std::string, Value>>;

// Hands out blank-node labels that the document does not use.
class FreshLabels {
 public:
  explicit FreshLabels(const Value& expanded) { collect(expanded); }

  std::string next() {
    std::string label;
    do {
      label = concat("b", count_++);
    } while (used_.contains(label));
    return label;
  }

 private:
  void collect(const Value& expanded) {
    std::vector<const Value*> pending{&expanded};
    while (!pending.empty()) {
      const Value& value = *pending.back();
      pending.pop_back();
      if (value.is_string()) {
        use(value.as_string());
      } else if (value.is_array()) {
        for (const Value& member : value.array()) pending.push_back(&member);
      } else if (value.is_object()) {
        for (const auto& [key, member] : value.object()) {
          use(key);
          pending.push_back(&member);
        }
      }
    }
  }

  void use(const std::string& text) {
    if (text.starts_with("_:")) used_.insert(text.substr(2));
  }

  std::unordered_set<std::string> used_;  // absl's sets do not survive a failed growth
  std::uint64_t count_ = 0;
};

void add_unique(Value& node, const std::string& property, Value value) {
  Value& values = node[property];
  if (values.is_null()) values = Array();
  for (const Value& existing : values.array()) {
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
    Value* node = nullptr;
    bool reverse = false;  // the element is the subject of a reverse property of `id`
  };

  // Moves the values of the expanded element into the node map. Recurses once per level of the
  // expanded document.
  Status add(Value& element, const std::string& graph, const Subject* subject,
             const std::string* property, Value* list) {
    if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
    if (element.is_array()) {
      for (Value& item : element.array()) JSONLD_TRY(add(item, graph, subject, property, list));
      return {};
    }
    if (!element.is_object()) return {};
    if (element.contains("@value")) {
      if (list) {
        (*list)["@list"].push_back(std::move(element));
      } else if (subject && property) {
        add_unique(*subject->node, *property, std::move(element));
      }
      return {};
    }
    if (element.contains("@list")) {
      Value result = Object{{"@list", Array()}};
      JSONLD_TRY(add(element["@list"], graph, subject, property, &result));
      if (list) {
        (*list)["@list"].push_back(std::move(result));
      } else if (subject && property) {
        Value& values = (*subject->node)[*property];
        if (values.is_null()) values = Array();
        values.push_back(std::move(result));
      }
      return {};
    }
    return add_node(element, graph, subject, property, list);
  }

 private:
  Status add_node(Value& element, const std::string& graph, const Subject* subject,
                  const std::string* property, Value* list) {
    const Value* given_id = element.find("@id");
    if (given_id && !given_id->is_string()) return {};
    auto [entry, created] =
        map_[graph].try_emplace(given_id ? given_id->as_string() : "_:" + labels_.next());
    const std::string& id = entry->first;
    Value& node = entry->second;
    if (created) node = Object{{"@id", id}};
    if (subject && subject->reverse && property) {
      add_unique(node, *property, Object{{"@id", subject->id}});
    } else if (property) {
      Value reference = Object{{"@id", id}};
      if (list) {
        (*list)["@list"].push_back(std::move(reference));
      } else if (subject) {
        add_unique(*subject->node, *property, std::move(reference));
      }
    }
    if (element.contains("@type")) {
      for (Value& type : element["@type"].array()) add_unique(node, "@type", std::move(type));
    }
    if (element.contains("@index")) {
      if (node.contains("@index") && node["@index"] != element["@index"]) {
        return fail("conflicting indexes", id);
      }
      node["@index"] = element["@index"];
    }
    if (element.contains("@reverse")) {
      const Subject referenced{id, &node, true};
      for (auto& [reverse_property, values] : element["@reverse"].object()) {
        JSONLD_TRY(add(values, graph, &referenced, &reverse_property, nullptr));
      }
    }
    if (element.contains("@graph")) {
      JSONLD_TRY(add(element["@graph"], id, nullptr, nullptr, nullptr));
    }
    if (element.contains("@included")) {
      JSONLD_TRY(add(element["@included"], graph, nullptr, nullptr, nullptr));
    }
    const Subject self{id, &node, false};
    for (auto& [key, value] : element.object()) {
      if (key == "@id" || key == "@type" || key == "@index" || key == "@reverse" ||
          key == "@graph" || key == "@included") {
        continue;
      }
      if (!node.contains(key)) node[key] = Array();
      JSONLD_TRY(add(value, graph, &self, &key, nullptr));
    }
    return {};
  }

  NodeMap& map_;
  FreshLabels& labels_;
  StackGuard stack_;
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

  Status write(const NodeMap& map) {
    for (const auto& [graph_name, nodes] : map) {
      std::optional<TermView> graph;
      if (graph_name != "@default") {
        graph = id_term(graph_name);
        if (!graph) continue;
      }
      for (const auto& [subject_id, node] : nodes) {
        if (const auto subject = id_term(subject_id)) {
          JSONLD_TRY(write_node(*subject, node, graph));
        }
      }
    }
    return {};
  }

 private:
  Status write_node(TermView subject, const Value& node, std::optional<TermView> graph) {
    for (const auto& [property, values] : node.object()) {
      if (property == "@type") {
        for (const Value& type : values.array()) {
          if (auto object = id_term(type.as_string())) {
            JSONLD_TRY(emit(subject, TermView::iri(kRdfType), *object, graph));
          }
        }
        continue;
      }
      if (is_keyword(property) || property.starts_with("_:") || !well_formed_iri(property)) {
        continue;
      }
      const TermView predicate = TermView::iri(property);
      for (const Value& item : values.array()) {
        std::vector<Triple> list_triples;
        ObjectText text;
        JSONLD_ASSIGN(const auto object, object_to_rdf(item, text, list_triples));
        if (object) JSONLD_TRY(emit(subject, predicate, *object, graph));
        for (const auto& triple : list_triples) {
          JSONLD_TRY(emit(triple.subject, triple.predicate, triple.object, graph));
        }
      }
    }
    return {};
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

  Status emit(TermView s, TermView p, TermView o, std::optional<TermView> graph) {
    if (graph && !options_.keep_named_graphs) return fail("Named graphs are not allowed");
    sink_.on_quad({s, p, o, graph});
    return {};
  }

  Outcome<std::optional<TermView>> object_to_rdf(const Value& item, ObjectText& text,
                                                 std::vector<Triple>& list_triples) {
    if (item.contains("@list")) {
      JSONLD_ASSIGN(text.list_head, list_to_rdf(item["@list"], list_triples));
      return text.list_head.view();
    }
    if (!item.contains("@value")) return id_term(item["@id"].as_string());
    const Value& value = item["@value"];
    std::string_view datatype;
    if (item.contains("@type")) datatype = item["@type"].as_string();
    if (!datatype.empty() && datatype != "@json" && !well_formed_iri(datatype)) {
      return std::nullopt;
    }
    const std::string* language =
        item.contains("@language") ? &item["@language"].as_string() : nullptr;
    if (language && !well_formed_language(*language)) return std::nullopt;
    std::string_view lexical;
    if (datatype == "@json") {
      JSONLD_ASSIGN(text.lexical, canonical_json(value));
      lexical = text.lexical;
      datatype = kRdfJson;
    } else if (value.is_boolean()) {
      lexical = value.as_bool() ? "true" : "false";
      if (datatype.empty()) datatype = kXsdBoolean;
    } else if (value.is_number()) {
      text.lexical = number_lexical(value, datatype);
      lexical = text.lexical;
    } else if (value.is_string()) {
      lexical = value.as_string();
    } else {
      return std::nullopt;
    }
    if (!datatype.empty() && datatype != kXsdString) return TermView::typed(lexical, datatype);
    if (language) return TermView::tagged(lexical, *language);
    return TermView::literal(lexical);
  }

  static std::string number_lexical(const Value& value, std::string_view& datatype) {
    const double number = value.as_double();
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

  // Lists nest in lists, one call per level.
  Outcome<Term> list_to_rdf(const Value& items, std::vector<Triple>& list_triples) {
    if (stack_.exhausted()) return fail(kTooDeep, "lists nested too deeply");
    if (items.empty()) return Term::iri(std::string(kRdfNil));
    const Array& members = items.array();
    std::vector<Term> cells;
    cells.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) cells.push_back(Term::blank(labels_.next()));
    for (std::size_t i = 0; i < members.size(); ++i) {
      ObjectText text;
      JSONLD_ASSIGN(const auto object, object_to_rdf(members[i], text, list_triples));
      if (object) {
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
  StackGuard stack_;
};

}  // namespace

Status to_rdf(Value expanded, const ReaderOptions& options, QuadSink& sink) {
  FreshLabels labels(expanded);
  NodeMap map;
  JSONLD_TRY(NodeMapBuilder(map, labels).add(expanded, "@default", nullptr, nullptr, nullptr));
  expanded = Value();  // the node map holds all it needs
  return RdfWriter(options, sink, labels).write(map);
}

}  // namespace rdf::jsonld
