#include "engine/display/display.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/display/blank_node_components.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

namespace engine {

namespace {

// A description nests at most this many blank nodes; the next one is written "[ ... ]".
constexpr std::size_t kMaxNesting = 20;
constexpr std::string_view kElided = "[ ... ]";

bool is_name_character(UChar32 c) {
  if (c == '_' || c == '-' || c == '.' || c == ':') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_local_name(std::string_view rest) {
  if (rest.empty()) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(rest.data());
  const auto length = static_cast<int32_t>(rest.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !is_name_character(c)) return false;
  }
  return true;
}

void append_escape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
  out += buffer;
}

// The lexical form as an N-Triples string; the noncharacters U+FFFE and U+FFFF are escaped too,
// so the report text never carries them raw.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_escape(out, c);
    } else if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      append_escape(out, text[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF);
      i += 2;
    } else {
      out += text[i];
    }
  }
  out += '"';
}

std::string literal_text(rdf::TermView literal, const Namespaces& namespaces) {
  std::string out;
  append_quoted(out, literal.value);
  if (!literal.language.empty()) {
    out += '@';
    out += literal.language;
  } else if (!literal.datatype.empty() && literal.datatype != rdf::kXsdString) {
    out += "^^";
    out += Display::iri_in(literal.datatype, namespaces);
  }
  return out;
}

std::string leaf_text(rdf::TermView term, const Namespaces& namespaces) {
  return term.is_literal() ? literal_text(term, namespaces)
                           : Display::iri_in(term.value, namespaces);
}

// Renders the terms of one top-level call. A blank node's text depends only on how deep it sits
// and on which of its own strongly connected component's nodes are its ancestors (the only ones
// it can run into as a cycle), so texts are remembered under that key: a node reached by many
// paths is described once per depth instead of once per path. The texts themselves still repeat
// it once per path; every text being part of the top-level one, the rendering gives up as soon as
// one grows past the top-level limit.
class Renderer {
 public:
  Renderer(const rdf::Dataset& dataset, rdf::TermId graph, const Namespaces& namespaces,
           std::size_t max_bytes)
      : dataset_(dataset), graph_(graph), namespaces_(namespaces), max_bytes_(max_bytes) {}

  std::optional<std::string> render(rdf::TermView term) {
    std::string text;
    if (!term.is_blank()) {
      text = leaf_text(term, namespaces_);
    } else if (const std::optional<rdf::TermId> id = dataset_.find(term)) {
      components_.emplace(dataset_, graph_, *id, kMaxNesting);
      text = describe(*id);  // nothing else meets the root at depth 0: no need to remember it
    } else {
      text = "[  ]";
    }
    if (too_long_ || text.size() > max_bytes_) return std::nullopt;
    return text;
  }

 private:
  struct MemoKey {
    rdf::TermId node;
    std::size_t depth;
    std::vector<rdf::TermId> cyclic_ancestors;  // sorted
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
    template <typename H>
    friend H AbslHashValue(H h, const MemoKey& k) {
      return H::combine(std::move(h), k.node, k.depth, k.cyclic_ancestors);
    }
  };

  // The text of a term, held by the renderer for as long as it lives: a description lists the
  // texts of its values without copying them, and a node met at many places is held once.
  const std::string& render_id(rdf::TermId id) {
    static const std::string elided(kElided);
    static const std::string nothing;
    if (too_long_) return nothing;
    const rdf::TermView term = dataset_.term(id);
    if (!term.is_blank()) return leaf(id);
    if (path_.size() >= kMaxNesting) return elided;
    if (std::ranges::find(path_, id) != path_.end()) return elided;
    MemoKey key = memo_key(id);
    if (auto it = memo_.find(key); it != memo_.end()) return *it->second;
    auto text = std::make_unique<std::string>(describe(id));
    if (too_long_) return nothing;
    return *memo_.emplace(std::move(key), std::move(text)).first->second;
  }

  std::string describe(rdf::TermId blank) {
    path_.push_back(blank);
    std::map<std::string_view, std::vector<const std::string*>> entries;
    dataset_.for_each({.s = blank, .g = graph_}, [&](const rdf::QuadIds& q) {
      const std::string& predicate = leaf(q.p);
      const std::string& value = render_id(q.o);
      entries[predicate].push_back(&value);
    });
    path_.pop_back();
    if (too_long_) return {};
    const auto by_text = [](const std::string* a, const std::string* b) { return *a < *b; };
    const auto same_text = [](const std::string* a, const std::string* b) { return *a == *b; };
    // "[ p v, w ; q x ]": measured first, so that a text too long is never built.
    std::size_t size = 4 + 3 * (entries.size() - std::min<std::size_t>(entries.size(), 1));
    for (auto& [predicate, values] : entries) {
      std::ranges::sort(values, by_text);
      values.erase(std::unique(values.begin(), values.end(), same_text), values.end());
      size += predicate.size() + 1 + 2 * (values.size() - 1);
      for (const std::string* value : values) size += value->size();
    }
    if (size > max_bytes_) {
      too_long_ = true;
      return {};
    }
    std::string text;
    text.reserve(size);
    text += "[ ";
    bool first_entry = true;
    for (const auto& [predicate, values] : entries) {
      text += first_entry ? "" : " ; ";
      first_entry = false;
      text += predicate;
      text += ' ';
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += *values[i];
      }
    }
    text += " ]";
    return text;
  }

  MemoKey memo_key(rdf::TermId node) const {
    MemoKey key{node, path_.size(), {}};
    const std::uint32_t component = components_->component(node);
    for (rdf::TermId ancestor : path_) {
      if (components_->component(ancestor) == component) key.cyclic_ancestors.push_back(ancestor);
    }
    std::ranges::sort(key.cyclic_ancestors);
    return key;
  }

  const std::string& leaf(rdf::TermId id) {
    if (auto it = leaves_.find(id); it != leaves_.end()) return *it->second;
    auto text = std::make_unique<std::string>(leaf_text(dataset_.term(id), namespaces_));
    return *leaves_.emplace(id, std::move(text)).first->second;
  }

  const rdf::Dataset& dataset_;
  rdf::TermId graph_;
  const Namespaces& namespaces_;
  std::size_t max_bytes_;
  bool too_long_ = false;  // a text grew past max_bytes_: the rendering is given up
  std::optional<BlankNodeComponents> components_;
  std::vector<rdf::TermId> path_;  // the blank nodes being described, outermost first
  // Texts stay where they are while the maps grow.
  rdf::HashMap<rdf::TermId, std::unique_ptr<std::string>> leaves_;
  rdf::HashMap<MemoKey, std::unique_ptr<std::string>> memo_;
};

std::string graph_name_text(rdf::TermView name) {
  std::string text = name.is_blank() ? "_:" : "<";
  text += name.value;
  if (!name.is_blank()) text += '>';
  return text;
}

// The default graph when it describes the node; otherwise the named graph with the smallest
// text, the inference graph only when nothing else describes the node.
rdf::TermId describing_graph(const rdf::Dataset& dataset, rdf::TermView blank) {
  const std::optional<rdf::TermId> id = dataset.find(blank);
  if (!id || dataset.count({.s = *id, .g = rdf::kDefaultGraph}) > 0) return rdf::kDefaultGraph;
  std::optional<std::pair<bool, std::string>> best;
  rdf::TermId chosen = rdf::kDefaultGraph;
  dataset.for_each({.s = *id, .g = rdf::kAnyNamedGraph}, [&](const rdf::QuadIds& q) {
    const rdf::TermView name = dataset.term(q.g);
    std::pair<bool, std::string> rank{name.is_iri() && name.value == kInferenceGraph,
                                      graph_name_text(name)};
    if (!best || rank < *best) {
      best = std::move(rank);
      chosen = q.g;
    }
  });
  return chosen;
}

}  // namespace

Result<std::string> Display::term(rdf::TermView term, Side side) const {
  const bool shapes_side = side == Side::Shapes;
  const rdf::Dataset& dataset = shapes_side ? shapes : data;
  const Namespaces& namespaces = shapes_side ? shapes_namespaces : data_namespaces;
  const rdf::TermId graph = term.is_blank() ? describing_graph(dataset, term) : rdf::kDefaultGraph;
  std::optional<std::string> text =
      inner(term, dataset, graph, namespaces, output.rendering_room());
  if (!text) return fail(output.text_too_large());
  VB_TRY(output.add_rendered(text->size()));
  return std::move(*text);
}

std::optional<std::string> Display::inner(rdf::TermView term, const rdf::Dataset& dataset,
                                          rdf::TermId graph, const Namespaces& namespaces,
                                          std::size_t max_bytes) {
  return Renderer(dataset, graph, namespaces, max_bytes).render(term);
}

std::string Display::iri_in(std::string_view iri, const Namespaces& namespaces) {
  const std::pair<std::string, std::string>* best = nullptr;
  std::string best_text;
  for (const auto& pair : namespaces) {
    const auto& [prefix, name_space] = pair;
    if (!iri.starts_with(name_space)) continue;
    const std::string_view rest = iri.substr(name_space.size());
    if (!is_local_name(rest)) continue;
    std::string text = prefix + ":" + std::string(rest);
    const bool longer = best == nullptr || name_space.size() > best->second.size();
    if (longer || (name_space.size() == best->second.size() && text < best_text)) {
      best = &pair;
      best_text = std::move(text);
    }
  }
  if (best != nullptr) return best_text;
  std::string bracketed = "<";
  bracketed += iri;
  bracketed += '>';
  return bracketed;
}

}  // namespace engine
