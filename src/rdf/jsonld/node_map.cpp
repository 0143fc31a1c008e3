/*
 * Builds the node map from expanded items passed one at a time to on_item, which runs the
 * recursive add and keeps the first failure. add sorts each element into a value object (an RDF
 * literal), a list object, or a node object that add_node registers under its graph and
 * identifier. Statements go into one chunked array and are chained per node through first, last
 * and next, so each node keeps them in arrival order. List items collect on open_lists_ while
 * their list is walked, and close_list then moves them into list_items_ as one range.
 */
#include "rdf/jsonld/node_map.hpp"

#include <array>
#include <new>

#include "rdf/jsonld/canonical_json.hpp"
#include "rdf/jsonld/literal_forms.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace rdf::jsonld {

namespace {

// The datatype given to @json literals in place of "@json".
constexpr std::string_view kRdfJson = "http://www.w3.org/1999/02/22-rdf-syntax-ns#JSON";

}  // namespace

// The keyword entries of an expanded object that the node map reads, found in one pass.
struct NodeMap::KeywordEntries {
  enum Slot { kValue, kList, kId, kType, kIndex, kReverse, kGraph, kIncluded, kSlots };

  explicit KeywordEntries(const Value& object) {
    for (const Member& member : object.object()) {
      // Names in an object are unique, so each slot is set at most once; a keyword that is absent
      // leaves its slot null.
      if (const int slot = slot_of(member.key); slot >= 0) slots[slot] = &member.value;
    }
  }
  const Value* operator[](Slot slot) const { return slots[slot]; }

  // -1 for a property.
  static int slot_of(std::string_view key) {
    static constexpr std::array<std::string_view, kSlots> kKeywords = {
        "@value", "@list", "@id", "@type", "@index", "@reverse", "@graph", "@included"};
    if (key.empty() || key[0] != '@') return -1;
    const auto it = std::ranges::find(kKeywords, key);
    return it == kKeywords.end() ? -1 : static_cast<int>(it - kKeywords.begin());
  }

  std::array<const Value*, kSlots> slots{};
};

// "@type" and "@default" are interned so that the type property and the default graph compare as
// pool ids.
NodeMap::NodeMap(Workspace& workspace)
    : workspace_(workspace),
      strings_(workspace.strings()),
      checks_(workspace.strings()),
      type_property_(strings_.intern_kept("@type")),
      default_graph_(strings_.intern_kept("@default")) {}

void NodeMap::on_item(const Value& item) {
  // After the first failure, every later item is ignored.
  if (error_) return;
  if (auto status = add(item, default_graph_, nullptr, kNone, false); !status) {
    error_ = std::move(status.error());
  }
}

std::span<const NodeMap::ListItem> NodeMap::list(std::uint32_t index) const {
  const auto [first, count] = lists_[index];
  return std::span(list_items_).subspan(first, count);
}

Status NodeMap::add(const Value& element, Id graph, const Subject* subject, Id property,
                    bool in_list) {
  // Checked before any other work, so every level of recursion counts against the guard.
  if (stack_.exhausted()) return fail(kTooDeep, "document nested too deeply");
  if (element.is_array()) {
    for (const Value& item : element.array()) {
      VB_TRY(add(item, graph, subject, property, in_list));
    }
    return {};
  }
  if (!element.is_object()) return {};
  const KeywordEntries entries(element);
  if (entries[KeywordEntries::kValue]) {
    const std::optional<Object> object = VB_TRY(literal(element));
    if (in_list) {
      // In a list, a value that makes no term still takes a cell marked as no term, so later items
      // keep their positions.
      open_lists_.push_back({object.value_or(Object{}), object.has_value()});
    } else if (subject && property != kNone && object) {
      link(subject->node, property, *object);
    }
    return {};
  }
  if (const Value* items = entries[KeywordEntries::kList]) {
    // The recursion pushes this list's items above start; close_list takes exactly those, so
    // enclosing lists keep their own items.
    const std::size_t start = open_lists_.size();
    VB_TRY(add(*items, graph, subject, property, true));
    const Object list = close_list(start);
    if (in_list) {
      open_lists_.push_back({list, true});
    } else if (subject && property != kNone) {
      link(subject->node, property, list);
    }
    return {};
  }
  return add_node(element, entries, graph, subject, property, in_list);
}

Status NodeMap::add_node(const Value& element, const KeywordEntries& entries, Id graph,
                         const Subject* subject, Id property, bool in_list) {
  const Value* given_id = entries[KeywordEntries::kId];
  // A node whose @id is not a string is dropped together with everything in it.
  if (given_id && !given_id->is_string()) return {};
  Id id;
  std::uint32_t node;
  if (given_id) {
    id = intern(given_id->as_string());
    node = node_of(graph, id);
  } else {
    // Fresh labels are numbered upward from kFresh; when the counter runs out, the code reports an
    // allocation failure.
    if (fresh_count_ == kFresh - 1) throw std::bad_alloc();
    id = kFresh | fresh_count_++;
    node = new_node(graph, id);
  }
  // Under @reverse, the referencing node becomes the subject: this node gets the property,
  // pointing back at it.
  if (subject && subject->reverse && property != kNone) {
    link(node, property, Object::node(subject->id));
  } else if (property != kNone) {
    const Object reference = Object::node(id);
    if (in_list) {
      open_lists_.push_back({reference, true});
    } else if (subject) {
      link(subject->node, property, reference);
    }
  }
  if (const Value* types = entries[KeywordEntries::kType]) {
    for (const Value& type : as_items(*types)) {
      if (type.is_string()) link(node, type_property_, Object::node(intern(type.as_string())));
    }
  }
  if (const Value* index = entries[KeywordEntries::kIndex]; index && index->is_string()) {
    const Id text = intern(index->as_string());
    // A node seen twice may repeat its index but may not change it.
    if (nodes_[node].index != kNone && nodes_[node].index != text) {
      return fail("conflicting indexes", std::string(strings_.text(id)));
    }
    nodes_[node].index = text;
  }
  if (const Value* reverse = entries[KeywordEntries::kReverse]; reverse && reverse->is_object()) {
    const Subject referenced{id, node, true};
    // Each reverse property is added with this node as a reverse subject, so the nodes found there
    // link to it.
    for (const auto& [reverse_property, values] : reverse->object()) {
      VB_TRY(add(values, graph, &referenced, intern(reverse_property), false));
    }
  }
  if (const Value* items = entries[KeywordEntries::kGraph]) {
    // The node's own identifier names the graph that its @graph items go into.
    VB_TRY(add(*items, id, nullptr, kNone, false));
  }
  if (const Value* items = entries[KeywordEntries::kIncluded]) {
    VB_TRY(add(*items, graph, nullptr, kNone, false));
  }
  const Subject self{id, node, false};
  for (const auto& [key, value] : element.object()) {
    if (KeywordEntries::slot_of(key) >= 0) continue;
    VB_TRY(add(value, graph, &self, intern(key), false));
  }
  return {};
}

Outcome<std::optional<NodeMap::Object>> NodeMap::literal(const Value& item) {
  const Value& value = item["@value"];
  const Value& type = item["@type"];
  if (!type.is_null() && !type.is_string()) return std::nullopt;
  std::string_view datatype = type.is_string() ? type.as_string() : std::string_view();
  const bool json = datatype == "@json";
  // Apart from @json, a datatype must pass the IRI check, or the value makes no term.
  if (!datatype.empty() && !json && !checks_.iri(intern(datatype))) return std::nullopt;
  Id language = kNone;
  if (const Value* tag = item.find("@language"); tag && tag->is_string()) {
    language = intern(tag->as_string());
    if (!checks_.language(language)) return std::nullopt;
  }
  std::string_view lexical;
  if (json) {
    // The canonical text is copied into the workspace because the returned string is temporary.
    const std::string canonical = VB_TRY(canonical_json(value));
    lexical = workspace_.texts().copy(canonical);
    datatype = kRdfJson;
  } else if (value.is_boolean()) {
    lexical = value.as_bool() ? "true" : "false";
    if (datatype.empty()) datatype = vocab::kXsdBoolean;
  } else if (value.is_number()) {
    // number_lexical may fill in the datatype, and its result is copied so that it outlives this
    // call.
    lexical = workspace_.texts().copy(number_lexical(value, datatype));
  } else if (value.is_string()) {
    lexical = value.as_string();
  } else {
    return std::nullopt;
  }
  Object object{lexical, kNone, kNone, Object::Kind::Literal};
  // A datatype other than xsd:string wins and the language is dropped; otherwise the language is
  // kept, even when it is kNone.
  if (!datatype.empty() && datatype != kXsdString) {
    object.id = intern(datatype);
  } else {
    object.language = language;
  }
  return object;
}

std::uint32_t NodeMap::new_node(Id graph, Id id) {
  return nodes_.push_back({.graph = graph, .id = id});
}

std::uint32_t NodeMap::node_of(Id graph, Id id) {
  if (graph == default_graph_) {
    if (id >= default_graph_nodes_.size()) {
      // The vector is grown to at least the pool's size at once, so it rarely grows again as more
      // ids are interned. Fresh ids never reach this function.
      default_graph_nodes_.resize(std::max<std::size_t>(id + 1, strings_.size()), kNone);
    }
    if (default_graph_nodes_[id] == kNone) default_graph_nodes_[id] = new_node(graph, id);
    return default_graph_nodes_[id];
  }
  // For example, graph 5 and id 9 give the key 5 << 32 | 9.
  const std::uint64_t key = (std::uint64_t{graph} << 32) | id;
  auto [entry, added] = named_graph_nodes_.try_emplace(key, kNone);
  if (added) {
    try {
      entry->second = new_node(graph, id);
    } catch (...) {
      named_graph_nodes_.erase(entry);
      throw;
    }
  }
  return entry->second;
}

void NodeMap::link(std::uint32_t node, Id property, const Object& object) {
  const std::uint32_t index = statements_.push_back({property, kNone, object});
  Node& owner = nodes_[node];
  if (owner.last == kNone) {
    owner.first = index;
  } else {
    statements_[owner.last].next = index;
  }
  owner.last = index;
}

NodeMap::Object NodeMap::close_list(std::size_t start) {
  const auto first = static_cast<std::uint32_t>(list_items_.size());
  const auto count = static_cast<std::uint32_t>(open_lists_.size() - start);
  // lists_ grows before any list state changes, so the emplace_back below cannot allocate, and so
  // cannot fail, after the items have been moved.
  if (lists_.size() == lists_.capacity())
    lists_.reserve(std::max<std::size_t>(16, 2 * lists_.size()));
  // E.g. with start 2 and 5 open items, the top 3 are moved, open_lists_ shrinks back to 2, and
  // the list records its first item and a count of 3.
  list_items_.insert(list_items_.end(), open_lists_.begin() + static_cast<std::ptrdiff_t>(start),
                     open_lists_.end());
  open_lists_.resize(start);
  lists_.emplace_back(first, count);
  return Object::list(static_cast<std::uint32_t>(lists_.size() - 1));
}

}  // namespace rdf::jsonld
