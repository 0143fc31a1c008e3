#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <absl/hash/hash.h>

namespace rdf::jsonld {

// A map whose copies share their contents: copying one costs a pointer, and a change to a copy
// copies only the nodes on the way to the changed key that another copy also holds; nodes the
// map holds alone change in place. It is a hash trie: each level of nodes takes five bits of the
// key's hash, and keys whose whole hashes agree share a node at the bottom. So a lookup, an
// insertion and a removal each pass at most 14 nodes, however many copies the map descends from,
// and recursion is as shallow.
//
// A change allocates before it changes a node, so one that fails to allocate leaves the map with
// the contents it had. Copies of one map may be used on one thread only: whether a node is
// shared is read from its reference count. Values are never moved once stored: a pointer that
// find() returns stays valid until its key is changed or removed in this map and no copy holds
// the old value.
template <typename Key, typename Value, typename Hash = absl::Hash<Key>>
class PersistentMap {
 public:
  const Value* find(const Key& key) const { return find_below(root_.get(), 0, key, Hash()(key)); }

  // Returns the bytes the change allocated.
  std::size_t insert_or_assign(const Key& key, Value value) {
    Change change;
    EntryPtr entry = std::make_shared<const Entry>(Entry{key, Hash()(key), std::move(value)});
    change.allocated += sizeof(Entry);
    insert(root_, 0, std::move(entry), change);
    if (change.done) ++size_;
    return change.allocated;
  }

  // Returns the bytes the change allocated; nothing changes when the key is not there.
  std::size_t erase(const Key& key) {
    Change change;
    erase(root_, 0, key, Hash()(key), change);
    if (change.done) --size_;
    return change.allocated;
  }

  std::size_t size() const { return size_; }

  // Calls visit(key, value) for each entry, in no particular order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    if (root_) visit_node(*root_, visit);
  }

 private:
  static constexpr std::size_t kBitsPerLevel = 5;
  // The levels that take bits of the hash; below them, a node holds keys of equal hashes.
  static constexpr std::size_t kLevels =
      (8 * sizeof(std::size_t) + kBitsPerLevel - 1) / kBitsPerLevel;

  struct Entry {
    Key key;
    std::size_t hash;
    Value value;
  };
  struct Node;
  using EntryPtr = std::shared_ptr<const Entry>;
  using NodePtr = std::shared_ptr<const Node>;
  // Entries and children in the order of their bits; a node below the levels has only entries.
  struct Node {
    std::uint32_t entry_bits = 0;
    std::uint32_t child_bits = 0;
    std::vector<EntryPtr> entries;
    std::vector<NodePtr> children;

    std::size_t bytes() const {
      return sizeof(Node) + entries.capacity() * sizeof(EntryPtr) +
             children.capacity() * sizeof(NodePtr);
    }
  };
  struct Change {
    bool done = false;  // an entry added or removed
    std::size_t allocated = 0;
  };

  static std::uint32_t bit_at(std::size_t hash, std::size_t level) {
    return std::uint32_t{1} << ((hash >> (kBitsPerLevel * level)) & 31);
  }
  static std::size_t index_of(std::uint32_t bits, std::uint32_t bit) {
    return static_cast<std::size_t>(std::popcount(bits & (bit - 1)));
  }

  // The node at `slot` made ready for a change: kept when no other node or map holds it, else
  // replaced by a copy. The copy holds the node's children too, so none of them is then held by
  // one parent alone: a node shared through its parent is copied in turn.
  static Node& writable(NodePtr& slot, Change& change) {
    if (!slot) {
      slot = std::make_shared<Node>();
    } else if (slot.use_count() != 1) {
      slot = std::make_shared<Node>(*slot);
    } else {
      // Nodes are made non-const: this one may change.
      return const_cast<Node&>(*slot);
    }
    change.allocated += slot->bytes();
    return const_cast<Node&>(*slot);
  }

  // A node holding two entries whose hashes agree above `level`.
  static NodePtr joined(EntryPtr a, EntryPtr b, std::size_t level, Change& change) {
    auto node = std::make_shared<Node>();
    if (level == kLevels) {
      node->entries = {std::move(a), std::move(b)};
    } else if (const std::uint32_t bit_a = bit_at(a->hash, level), bit_b = bit_at(b->hash, level);
               bit_a == bit_b) {
      node->children = {joined(std::move(a), std::move(b), level + 1, change)};
      node->child_bits = bit_a;
    } else {
      if (bit_b < bit_a) std::swap(a, b);
      node->entries = {std::move(a), std::move(b)};
      node->entry_bits = bit_a | bit_b;
    }
    change.allocated += node->bytes();
    return node;
  }

  // Grows a vector by one element before an insertion, so the insertion itself cannot fail.
  template <typename T>
  static void make_room(std::vector<T>& items, Change& change) {
    if (items.size() < items.capacity()) return;
    const std::size_t before = items.capacity();
    items.reserve(before == 0 ? 1 : 2 * before);
    change.allocated += (items.capacity() - before) * sizeof(T);
  }

  static void insert(NodePtr& slot, std::size_t level, EntryPtr entry, Change& change) {
    Node& node = writable(slot, change);
    if (level == kLevels) {
      for (EntryPtr& kept : node.entries) {
        if (kept->key == entry->key) {
          kept = std::move(entry);
          return;
        }
      }
      make_room(node.entries, change);
      node.entries.push_back(std::move(entry));
      change.done = true;
      return;
    }
    const std::uint32_t bit = bit_at(entry->hash, level);
    if ((node.entry_bits & bit) != 0) {
      EntryPtr& kept = node.entries[index_of(node.entry_bits, bit)];
      if (kept->hash == entry->hash && kept->key == entry->key) {
        kept = std::move(entry);
        return;
      }
      // Two keys at one place: they move down a level together.
      NodePtr child = joined(kept, std::move(entry), level + 1, change);
      make_room(node.children, change);
      node.children.insert(node.children.begin() + index_of(node.child_bits, bit),
                           std::move(child));
      node.entries.erase(node.entries.begin() + index_of(node.entry_bits, bit));
      node.entry_bits &= ~bit;
      node.child_bits |= bit;
      change.done = true;
      return;
    }
    if ((node.child_bits & bit) != 0) {
      insert(node.children[index_of(node.child_bits, bit)], level + 1, std::move(entry), change);
      return;
    }
    make_room(node.entries, change);
    node.entries.insert(node.entries.begin() + index_of(node.entry_bits, bit), std::move(entry));
    node.entry_bits |= bit;
    change.done = true;
  }

  // Removes the key below `slot`; a node left empty goes, and so does the slot.
  static void erase(NodePtr& slot, std::size_t level, const Key& key, std::size_t hash,
                    Change& change) {
    if (find_below(slot.get(), level, key, hash) == nullptr) return;
    Node& node = writable(slot, change);
    if (level == kLevels) {
      std::erase_if(node.entries, [&](const EntryPtr& entry) { return entry->key == key; });
    } else if (const std::uint32_t bit = bit_at(hash, level); (node.entry_bits & bit) != 0) {
      node.entries.erase(node.entries.begin() + index_of(node.entry_bits, bit));
      node.entry_bits &= ~bit;
    } else {
      const std::size_t at = index_of(node.child_bits, bit);
      erase(node.children[at], level + 1, key, hash, change);
      if (!node.children[at]) {
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(at));
        node.child_bits &= ~bit;
      }
    }
    change.done = true;
    if (node.entries.empty() && node.children.empty()) slot.reset();
  }

  // The value of the key in the node at `level` or below it; null when it is not there.
  static const Value* find_below(const Node* node, std::size_t level, const Key& key,
                                 std::size_t hash) {
    for (; node != nullptr && level < kLevels; ++level) {
      const std::uint32_t bit = bit_at(hash, level);
      if ((node->entry_bits & bit) != 0) {
        const Entry& entry = *node->entries[index_of(node->entry_bits, bit)];
        return entry.hash == hash && entry.key == key ? &entry.value : nullptr;
      }
      if ((node->child_bits & bit) == 0) return nullptr;
      node = node->children[index_of(node->child_bits, bit)].get();
    }
    if (node == nullptr) return nullptr;
    for (const EntryPtr& entry : node->entries) {
      if (entry->key == key) return &entry->value;
    }
    return nullptr;
  }

  template <typename Visit>
  static void visit_node(const Node& node, Visit& visit) {
    for (const EntryPtr& entry : node.entries) visit(entry->key, entry->value);
    for (const NodePtr& child : node.children) visit_node(*child, visit);
  }

  NodePtr root_;
  std::size_t size_ = 0;
};

}  // namespace rdf::jsonld
