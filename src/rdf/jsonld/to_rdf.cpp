#include "rdf/jsonld/to_rdf.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rdf/jsonld/context.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/term_lexer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace rdf::jsonld {

namespace {

using Id = NodeMap::Id;
using Object = NodeMap::Object;

// Whether a blank-node identifier's label can be written in N-Triples as it stands.
bool writable_blank_label(std::string_view id) {
  TermLexer lexer(id);
  std::string_view label;
  return lexer.read_blank_label(label) && lexer.at_end();
}

bool same_term(const Object& a, const Object& b) {
  return a.kind == b.kind && a.kind != Object::Kind::List && a.id == b.id &&
         a.language == b.language && a.lexical == b.lexical;
}

struct ObjectHash {
  std::size_t operator()(const Object& object) const {
    return std::hash<std::string_view>()(object.lexical) ^ (std::size_t{object.id} << 1) ^
           (std::size_t{object.language} << 33);
  }
};
struct SameTerm {
  bool operator()(const Object& a, const Object& b) const { return same_term(a, b); }
};

struct NodeKey {
  std::string_view graph;
  std::string_view id;
  std::uint64_t digit;  // of the text the sort is at
  std::uint32_t index;
};

// Seven bytes of the text from `depth` on, big-endian, above how many of them there are: digits
// compare as the texts do, and a digit of seven bytes needs the next one to settle a tie.
std::uint64_t digit_at(std::string_view text, std::size_t depth) {
  std::uint64_t digit = 0;
  std::size_t count = 0;
  for (; count < 7 && depth + count < text.size(); ++count) {
    digit = (digit << 8) | static_cast<unsigned char>(text[depth + count]);
  }
  digit <<= 8 * (7 - count);
  return (digit << 8) | count;
}

// Sorts by graph name, then by identifier, in byte order: a radix sort on seven bytes at a time,
// so that identifiers sharing a long namespace cost a few passes rather than a full comparison
// of that namespace at every step of a comparison sort.
void sort_node_keys(std::vector<NodeKey>& keys) {
  struct Range {
    std::size_t begin;
    std::size_t end;
    std::size_t depth;
    bool by_graph;
  };
  std::vector<Range> pending{{0, keys.size(), 0, true}};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    if (range.end - range.begin < 2) continue;
    const auto first = keys.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto last = keys.begin() + static_cast<std::ptrdiff_t>(range.end);
    for (auto it = first; it != last; ++it) {
      it->digit = digit_at(range.by_graph ? it->graph : it->id, range.depth);
    }
    std::sort(first, last, [](const NodeKey& a, const NodeKey& b) { return a.digit < b.digit; });
    for (std::size_t begin = range.begin; begin < range.end;) {
      std::size_t end = begin + 1;
      while (end < range.end && keys[end].digit == keys[begin].digit) ++end;
      if ((keys[begin].digit & 0xFF) == 7) {
        pending.push_back({begin, end, range.depth + 7, range.by_graph});
      } else if (range.by_graph) {
        pending.push_back({begin, end, 0, false});  // one graph: its nodes by identifier
      }
      begin = end;
    }
  }
}

struct Triple {
  TermView subject;
  TermView predicate;
  TermView object;
};

class RdfWriter {
 public:
  RdfWriter(NodeMap& map, Workspace& workspace, const ReaderOptions& options, QuadSink& sink)
      : map_(map),
        strings_(workspace.strings()),
        texts_(workspace.texts()),
        options_(options),
        sink_(sink) {}

  Status write() {
    fresh_.reserve(map_.fresh_count());
    for (std::uint32_t i = 0; i < map_.fresh_count(); ++i) fresh_.push_back(next_label());
    const std::vector<std::uint32_t> order = node_order();
    std::optional<Id> graph_id;
    std::optional<TermView> graph;
    bool graph_written = true;
    for (const std::uint32_t index : order) {
      const NodeMap::Node& node = map_.node(index);
      if (graph_id != node.graph) {
        graph_id = node.graph;
        graph.reset();
        graph_written = true;
        if (node.graph != map_.default_graph()) {
          graph = id_term(node.graph);
          graph_written = graph.has_value();
        }
      }
      if (!graph_written) continue;
      if (const auto subject = id_term(node.id)) VB_TRY(write_node(*subject, node, graph));
    }
    return {};
  }

 private:
  enum class IdForm : std::uint8_t { kUnknown, kIri, kBlank, kRelabelled, kNone };

  std::string_view text_of(Id id) const {
    return id >= NodeMap::kFresh ? fresh_[id - NodeMap::kFresh] : strings_.text(id);
  }

  // Graphs by name, and nodes by identifier within a graph.
  std::vector<std::uint32_t> node_order() const {
    std::vector<NodeKey> keys;
    keys.reserve(map_.node_count());
    for (std::uint32_t i = 0; i < map_.node_count(); ++i) {
      const NodeMap::Node& node = map_.node(i);
      keys.push_back({text_of(node.graph), text_of(node.id), 0, i});
    }
    sort_node_keys(keys);
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const NodeKey& key : keys) order.push_back(key.index);
    return order;
  }

  // "_:bN" for the first N the document does not use.
  std::string_view next_label() {
    std::string label;
    do {
      label = "_:b" + std::to_string(label_count_++);
    } while (strings_.find(label));
    return texts_.copy(label);
  }

  // The RDF term of a node identifier. JSON-LD allows any text after "_:"; a label N-Triples
  // cannot write gets a fresh one, the same at every use.
  std::optional<TermView> id_term(Id id) {
    if (id >= NodeMap::kFresh) return TermView::blank(text_of(id).substr(2));
    if (id >= id_forms_.size()) {
      id_forms_.resize(std::max<std::size_t>(id + 1, strings_.size()), IdForm::kUnknown);
    }
    const std::string_view text = strings_.text(id);
    if (id_forms_[id] == IdForm::kUnknown) {
      if (text.starts_with("_:")) {
        if (writable_blank_label(text)) {
          id_forms_[id] = IdForm::kBlank;
        } else {
          relabelled_.emplace(id, next_label());
          id_forms_[id] = IdForm::kRelabelled;
        }
      } else {
        id_forms_[id] = map_.checks().iri(id) ? IdForm::kIri : IdForm::kNone;
      }
    }
    switch (id_forms_[id]) {
      case IdForm::kIri:
        return TermView::iri(text);
      case IdForm::kBlank:
        return TermView::blank(text.substr(2));
      case IdForm::kRelabelled:
        return TermView::blank(relabelled_.at(id).substr(2));
      default:
        return std::nullopt;
    }
  }

  std::optional<TermView> predicate(Id property) {
    if (property == map_.type_property()) return TermView::iri(vocab::kRdfType);
    const std::string_view text = strings_.text(property);
    if (is_keyword(text) || text.starts_with("_:") || !map_.checks().iri(property)) {
      return std::nullopt;
    }
    return TermView::iri(text);
  }

  Status write_node(TermView subject, const NodeMap::Node& node, std::optional<TermView> graph) {
    statements_.clear();
    for (std::uint32_t i = node.first; i != NodeMap::kNone; i = map_.statement(i).next) {
      statements_.push_back(i);
    }
    // A node's statements mostly come in property order already, the members of an expanded
    // object being sorted; a property compares equal to itself without its text.
    const auto in_order = [&](std::uint32_t a, std::uint32_t b) {
      const Id first = map_.statement(a).property;
      const Id second = map_.statement(b).property;
      return first != second && strings_.text(first) < strings_.text(second);
    };
    if (!std::ranges::is_sorted(statements_, in_order)) {
      stable_sort_by(std::span(statements_),
                     [&](std::uint32_t i) { return strings_.text(map_.statement(i).property); });
    }
    for (std::size_t begin = 0; begin < statements_.size();) {
      const Id property = map_.statement(statements_[begin]).property;
      std::size_t end = begin + 1;
      while (end < statements_.size() && map_.statement(statements_[end]).property == property) {
        ++end;
      }
      if (const auto p = predicate(property)) {
        VB_TRY(
            write_values(subject, *p, std::span(statements_).subspan(begin, end - begin), graph));
      }
      begin = end;
    }
    return {};
  }

  // The values of one property, each once.
  Status write_values(TermView subject, TermView predicate, std::span<const std::uint32_t> group,
                      std::optional<TermView> graph) {
    constexpr std::size_t kScanned = 16;
    std::unordered_set<Object, ObjectHash, SameTerm> seen;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const Object& object = map_.statement(group[k]).object;
      if (group.size() <= kScanned) {
        const bool repeated = std::any_of(group.begin(), group.begin() + k, [&](std::uint32_t i) {
          return same_term(map_.statement(i).object, object);
        });
        if (repeated) continue;
      } else if (object.kind != Object::Kind::List && !seen.insert(object).second) {
        continue;
      }
      list_triples_.clear();
      const auto term = VB_TRY(object_term(object, list_triples_));
      if (term) VB_TRY(emit(subject, predicate, *term, graph));
      for (const Triple& triple : list_triples_) {
        VB_TRY(emit(triple.subject, triple.predicate, triple.object, graph));
      }
    }
    return {};
  }

  Status emit(TermView s, TermView p, TermView o, std::optional<TermView> graph) {
    if (graph && !options_.keep_named_graphs) return fail("Named graphs are not allowed");
    sink_.on_quad({s, p, o, graph});
    return {};
  }

  Outcome<std::optional<TermView>> object_term(const Object& object,
                                               std::vector<Triple>& list_triples) {
    switch (object.kind) {
      case Object::Kind::Node:
        return id_term(object.id);
      case Object::Kind::List: {
        const TermView head = VB_TRY(list_term(object.id, list_triples));
        return head;
      }
      case Object::Kind::Literal:
        break;
    }
    if (object.id != NodeMap::kNone) {
      return TermView::typed(object.lexical, strings_.text(object.id));
    }
    if (object.language != NodeMap::kNone) {
      return TermView::tagged(object.lexical, strings_.text(object.language));
    }
    return TermView::literal(object.lexical);
  }

  // Lists nest in lists, one call per level; the statements of inner lists come first.
  Outcome<TermView> list_term(std::uint32_t list, std::vector<Triple>& list_triples) {
    if (stack_.exhausted()) return fail(kTooDeep, "lists nested too deeply");
    const auto items = map_.list(list);
    if (items.empty()) return TermView::iri(vocab::kRdfNil);
    std::vector<TermView> cells;
    cells.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      cells.push_back(TermView::blank(next_label().substr(2)));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].term) {
        const auto object = VB_TRY(object_term(items[i].object, list_triples));
        if (object) list_triples.push_back({cells[i], TermView::iri(vocab::kRdfFirst), *object});
      }
      list_triples.push_back({cells[i], TermView::iri(vocab::kRdfRest),
                              i + 1 < cells.size() ? cells[i + 1] : TermView::iri(vocab::kRdfNil)});
    }
    return cells.front();
  }

  NodeMap& map_;
  StringPool& strings_;
  Heap& texts_;
  const ReaderOptions& options_;
  QuadSink& sink_;
  std::vector<std::string_view> fresh_;  // "_:bN" of each node without a label, by number
  std::vector<IdForm> id_forms_;         // by identifier
  std::unordered_map<Id, std::string_view> relabelled_;
  std::uint64_t label_count_ = 0;
  std::vector<std::uint32_t> statements_;  // of the node being written
  std::vector<Triple> list_triples_;
  StackGuard stack_;
};

}  // namespace

Status write_rdf(NodeMap& map, Workspace& workspace, const ReaderOptions& options, QuadSink& sink) {
  return RdfWriter(map, workspace, options, sink).write();
}

}  // namespace rdf::jsonld
