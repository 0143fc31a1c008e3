#pragma once

#include <absl/container/btree_set.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <utility>

#include "rdf/bound_allocator.hpp"

namespace rdf {

// The ordered sets of the dataset's indexes: abseil's B-tree, kept whole when memory runs out.
//
// abseil's B-tree allocates a node before it changes the tree, except in one step: a root split
// makes the new root, then the node split off the old root, and when that second allocation
// fails the new root is left without a key; the tree still works, but its destructor frees that
// root alone and leaks every node below. So each tree keeps a node's worth of memory aside, and
// an allocation after an insertion's first takes it when memory has run out. A root split is
// always an insertion's first two allocations, so it completes; any other failed allocation
// leaves a whole tree behind.
namespace index_tree_detail {

// A node's worth of memory, kept aside by a tree for its insertions.
class Spare {
 public:
  Spare() = default;
  Spare(Spare&& other) noexcept
      : node_(std::exchange(other.node_, nullptr)),
        bytes_(std::exchange(other.bytes_, 0)),
        largest_(other.largest_) {}
  Spare& operator=(Spare&& other) noexcept {
    std::swap(node_, other.node_);
    std::swap(bytes_, other.bytes_);
    std::swap(largest_, other.largest_);
    return *this;
  }
  ~Spare() { ::operator delete(node_); }

  // Before an insertion: sets the node aside, as large as the largest the tree has asked for.
  void prepare() {
    if (bytes_ < largest_) {
      ::operator delete(std::exchange(node_, nullptr));
      bytes_ = 0;
      node_ = ::operator new(largest_);
      bytes_ = largest_;
    }
    allocations_ = 0;
  }

  void* allocate(std::size_t bytes) {
    largest_ = std::max(largest_, bytes);
    if (allocations_++ == 0) return ::operator new(bytes);
    if (void* node = ::operator new(bytes, std::nothrow)) return node;
    if (node_ == nullptr || bytes_ < bytes) throw std::bad_alloc();
    bytes_ = 0;
    return std::exchange(node_, nullptr);
  }
  void deallocate(void* node, std::size_t) noexcept { ::operator delete(node); }

 private:
  void* node_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t largest_ = 0;
  int allocations_ = 0;  // by the insertion running
};

}  // namespace index_tree_detail

template <typename Key>
class IndexTree {
  using Allocator = BoundAllocator<Key, index_tree_detail::Spare>;
  using Tree = absl::btree_set<Key, std::less<Key>, Allocator>;

 public:
  using const_iterator = typename Tree::const_iterator;

  IndexTree() : tree_(Allocator(&spare_)) {}
  // Copies key by key, so that each root split of the copy is covered too.
  IndexTree(const IndexTree& other) : IndexTree() {
    for (const Key& key : other.tree_) insert(tree_.end(), key);
  }
  IndexTree(IndexTree&& other) noexcept
      : spare_(std::move(other.spare_)), tree_(std::move(other.tree_), Allocator(&spare_)) {}
  IndexTree& operator=(IndexTree other) noexcept {
    tree_.swap(other.tree_);
    spare_ = std::move(other.spare_);
    return *this;
  }
  ~IndexTree() = default;

  std::pair<const_iterator, bool> insert(const Key& key) {
    spare_.prepare();
    return tree_.insert(key);
  }
  const_iterator insert(const_iterator hint, const Key& key) {
    spare_.prepare();
    return tree_.insert(hint, key);
  }
  std::size_t erase(const Key& key) { return tree_.erase(key); }

  bool contains(const Key& key) const { return tree_.contains(key); }
  const_iterator lower_bound(const Key& key) const { return tree_.lower_bound(key); }
  const_iterator begin() const { return tree_.begin(); }
  const_iterator end() const { return tree_.end(); }
  std::size_t size() const { return tree_.size(); }

 private:
  index_tree_detail::Spare spare_;
  Tree tree_;
};

}  // namespace rdf
