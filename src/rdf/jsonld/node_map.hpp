#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rdf/jsonld/chunked_array.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/expansion.hpp"
#include "rdf/jsonld/term_checks.hpp"
#include "rdf/jsonld/workspace.hpp"
#include "rdf/stack_guard.hpp"

namespace rdf::jsonld {

// The node map of a document, built by the node map generation algorithm from the items of its
// expanded form, in the compact form the RDF it holds needs: nodes by graph and identifier, and
// for each node its statements in the order they came. Values become RDF terms on the way in, so
// nothing of the expanded form is kept.
class NodeMap final : public ExpandedItems {
 public:
  using Id = StringPool::Id;
  // Identifiers at and above this one are blank nodes the document gives no label, by number.
  static constexpr Id kFresh = Id{1} << 31;
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  struct Object {
    enum class Kind : std::uint8_t { Node, Literal, List };
    std::string_view lexical;  // literals
    std::uint32_t id = kNone;  // the node, the datatype (kNone: none) or the list
    Id language = kNone;       // literals
    Kind kind = Kind::Node;

    static Object node(Id id) { return {{}, id, kNone, Kind::Node}; }
    static Object list(std::uint32_t index) { return {{}, index, kNone, Kind::List}; }
  };
  struct Statement {
    Id property;         // type_property() for rdf:type
    std::uint32_t next;  // the node's next statement
    Object object;
  };
  struct Node {
    Id graph;  // default_graph() for the default graph
    Id id;
    std::uint32_t first = kNone;  // statements
    std::uint32_t last = kNone;
    Id index = kNone;
  };
  // A list's items, where an item that is no RDF term (a malformed literal) still takes a cell.
  struct ListItem {
    Object object;
    bool term;
  };

  explicit NodeMap(Workspace& workspace);

  // Adds an item of the expanded form. The first failure is kept and ends the adding (error()).
  void on_item(const Value& item) override;
  const std::optional<Error>& error() const { return error_; }

  std::size_t node_count() const { return nodes_.size(); }
  const Node& node(std::uint32_t index) const { return nodes_[index]; }
  const Statement& statement(std::uint32_t index) const { return statements_[index]; }
  std::span<const ListItem> list(std::uint32_t index) const;
  std::uint32_t fresh_count() const { return fresh_count_; }
  Id type_property() const { return type_property_; }
  Id default_graph() const { return default_graph_; }
  TermChecks& checks() { return checks_; }

 private:
  // The node whose property is being filled.
  struct Subject {
    Id id;
    std::uint32_t node;
    bool reverse;  // the element is the subject of a reverse property of `id`
  };

  struct KeywordEntries;

  Status add(const Value& element, Id graph, const Subject* subject, Id property, bool in_list);
  Status add_node(const Value& element, const KeywordEntries& entries, Id graph,
                  const Subject* subject, Id property, bool in_list);
  // The RDF term of a value object, or nothing when it makes none.
  Outcome<std::optional<Object>> literal(const Value& value);
  std::uint32_t node_of(Id graph, Id id);
  std::uint32_t new_node(Id graph, Id id);
  void link(std::uint32_t node, Id property, const Object& object);
  Object close_list(std::size_t start);
  Id intern(std::string_view text) { return strings_.intern_kept(text); }

  Workspace& workspace_;
  StringPool& strings_;
  TermChecks checks_;
  Id type_property_;
  Id default_graph_;
  ChunkedArray<Node> nodes_;
  ChunkedArray<Statement> statements_;
  std::vector<std::uint32_t> default_graph_nodes_;  // by identifier
  std::unordered_map<std::uint64_t, std::uint32_t> named_graph_nodes_;
  std::vector<ListItem> list_items_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lists_;  // first item and count
  std::vector<ListItem> open_lists_;  // the items of the lists being built, innermost last
  std::uint32_t fresh_count_ = 0;
  std::optional<Error> error_;
  StackGuard stack_;
};

}  // namespace rdf::jsonld
