#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "rdf/bound_allocator.hpp"

namespace rdf {

// The hash sets and maps of the whole code base: abseil's flat tables, with their speed, made to
// survive running out of memory. abseil's own tables do not (abseil is built without
// exceptions): a growth whose allocation throws leaves the table with its new capacity over its
// old array, and an element whose construction throws after its slot was claimed leaves the slot
// marked full over nothing; the destructor then reads or frees memory the table does not own.
// Here every allocation that may fail happens before the table changes:
// - growth is reserved ahead of the insertion that needs it: a scratch table allocates the new
//   array (and owns nothing if that fails), then hands it over to the table's own resize, which
//   so cannot fail; a table without an array grows by itself;
// - an element whose construction may throw is built before it is inserted, and moved in.
// A failed insertion leaves the table as it was. Element types must move without throwing.
namespace hash_table_detail {

// Abseil frees an array only when the table has a capacity, but GCC 12 at -O3 follows the path of
// an empty table, whose control bytes are a static group, into HandOver::deallocate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
// Where a scratch table leaves its array for the resize of the table it was made for.
class HandOver {
 public:
  void* allocate(std::size_t bytes) {
    if (array_ != nullptr && bytes_ == bytes) return std::exchange(array_, nullptr);
    return ::operator new(bytes);
  }
  void deallocate(void* array, std::size_t bytes) noexcept {
    if (!take_next_release_) return ::operator delete(array);
    take_next_release_ = false;
    array_ = array;
    bytes_ = bytes;
  }

  // The next array released is kept for the next request of its size.
  void take_next_release() { take_next_release_ = true; }
  // Frees an array that was kept but not asked for; false when there was none.
  bool release_unused() {
    if (array_ == nullptr) return false;
    ::operator delete(std::exchange(array_, nullptr));
    return true;
  }

 private:
  bool take_next_release_ = false;
  void* array_ = nullptr;
  std::size_t bytes_ = 0;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <typename T>
using GrowthAllocator = BoundAllocator<T, HandOver>;

template <typename Table>
constexpr bool kIsMap = requires {
  typename Table::mapped_type;
};

// One table, set or map; see above.
template <typename Table>
class GuardedTable {
 public:
  using key_type = typename Table::key_type;
  using value_type = typename Table::value_type;
  using size_type = typename Table::size_type;
  using hasher = typename Table::hasher;
  using key_equal = typename Table::key_equal;
  using iterator = typename Table::iterator;
  using const_iterator = typename Table::const_iterator;

  GuardedTable() : table_(0, hasher(), key_equal(), allocator()) {}
  GuardedTable(std::initializer_list<value_type> values) : GuardedTable() {
    insert(values.begin(), values.end());
  }
  template <typename Iterator>
  GuardedTable(Iterator first, Iterator last) : GuardedTable() {
    insert(first, last);
  }
  GuardedTable(const GuardedTable& other) : GuardedTable() {
    reserve(other.size());
    for (const value_type& value : other) insert(value);
  }
  GuardedTable(GuardedTable&& other) noexcept
      : table_(std::move(other.table_), allocator()), room_(std::exchange(other.room_, 0)) {}
  GuardedTable& operator=(const GuardedTable& other) {
    GuardedTable copy(other);
    swap(copy);
    return *this;
  }
  GuardedTable& operator=(GuardedTable&& other) noexcept {
    table_ = std::move(other.table_);
    room_ = std::exchange(other.room_, 0);
    return *this;
  }
  ~GuardedTable() = default;

  iterator begin() { return table_.begin(); }
  iterator end() { return table_.end(); }
  const_iterator begin() const { return table_.begin(); }
  const_iterator end() const { return table_.end(); }
  const_iterator cbegin() const { return table_.cbegin(); }
  const_iterator cend() const { return table_.cend(); }
  size_type size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  size_type capacity() const { return table_.capacity(); }

  template <typename Key>
  iterator find(const Key& key) {
    return table_.find(key);
  }
  template <typename Key>
  const_iterator find(const Key& key) const {
    return table_.find(key);
  }
  template <typename Key>
  bool contains(const Key& key) const {
    return table_.contains(key);
  }
  // Asks the processor for the memory a lookup of the key would read first.
  template <typename Key>
  void prefetch(const Key& key) const {
    table_.prefetch(key);
  }
  template <typename Key>
  size_type count(const Key& key) const {
    return table_.count(key);
  }
  template <typename Key>
  auto& at(const Key& key) requires kIsMap<Table> {
    return table_.at(key);
  }
  template <typename Key>
  const auto& at(const Key& key) const requires kIsMap<Table> {
    return table_.at(key);
  }

  // Erasing never allocates, and never takes room away from later insertions.
  template <typename Key>
  size_type erase(const Key& key) {
    return table_.erase(key);
  }
  void erase(iterator position) { table_.erase(position); }
  void erase(const_iterator position) { table_.erase(position); }
  iterator erase(const_iterator first, const_iterator last) { return table_.erase(first, last); }

  using node_type = typename Table::node_type;
  node_type extract(const_iterator position) { return table_.extract(position); }
  template <typename Key>
  node_type extract(const Key& key) {
    return table_.extract(key);
  }

  // Moves over the elements of `source` that this table lacks; the others stay in `source`.
  void merge(GuardedTable& source) {
    for (auto it = source.table_.begin(), last = source.table_.end(); it != last;) {
      const auto next = std::next(it);
      if (!table_.contains(key_of(*it))) {
        if (room_ == 0) grow();
        placed([&] {
          const auto inserted = table_.insert(source.table_.extract(it));
          return std::pair(inserted.position, inserted.inserted);
        });
      }
      it = next;
    }
  }
  void merge(GuardedTable&& source) { merge(source); }

  // A small table keeps its array, with room again for what it held; a large one frees it.
  void clear() {
    const size_type held = size();
    table_.clear();
    room_ = capacity() == 0 ? 0 : room_ + held;
  }

  void reserve(size_type elements) {
    if (elements > size() + room_) grow_to(elements);
  }

  void swap(GuardedTable& other) noexcept {
    table_.swap(other.table_);
    std::swap(room_, other.room_);
  }
  friend void swap(GuardedTable& a, GuardedTable& b) noexcept { a.swap(b); }

  friend bool operator==(const GuardedTable& a, const GuardedTable& b) {
    return a.table_ == b.table_;
  }

  template <typename Predicate>
  friend size_type erase_if(GuardedTable& table, Predicate predicate) {
    const size_type before = table.size();
    for (auto it = table.begin(), last = table.end(); it != last;) {
      // Erasing leaves every other position in place.
      if (predicate(*it)) {
        table.erase(it++);
      } else {
        ++it;
      }
    }
    return before - table.size();
  }

  // Sets: insertion of an element, and construction of one from its arguments.
  std::pair<iterator, bool> insert(const value_type& value) requires(!kIsMap<Table>) {
    if constexpr (std::is_nothrow_copy_constructible_v<value_type>) {
      return place(value);
    } else {
      if (auto found = table_.find(value); found != table_.end()) return {found, false};
      return place(value_type(value));
    }
  }
  std::pair<iterator, bool> insert(value_type&& value) requires(!kIsMap<Table>) {
    return place(std::move(value));
  }
  template <typename... Args>
  std::pair<iterator, bool> emplace(Args&&... args) requires(!kIsMap<Table>) {
    return place(value_type(std::forward<Args>(args)...));
  }

  // Maps: the entry of a key, made from the arguments only when the key is new.
  template <typename Key, typename... Args>
  std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) requires kIsMap<Table> {
    using Mapped = typename Table::mapped_type;
    if constexpr (std::is_nothrow_constructible_v<key_type, Key&&> &&
                  std::is_nothrow_constructible_v<Mapped, Args&&...>) {
      if (room_ == 0) grow();
      return placed(
          [&] { return table_.try_emplace(std::forward<Key>(key), std::forward<Args>(args)...); });
    } else {
      if (auto found = table_.find(key); found != table_.end()) return {found, false};
      typename Table::init_type entry(std::piecewise_construct,
                                      std::forward_as_tuple(std::forward<Key>(key)),
                                      std::forward_as_tuple(std::forward<Args>(args)...));
      if (room_ == 0) grow();
      return placed([&] { return table_.insert(std::move(entry)); });
    }
  }
  template <typename Key>
  auto& operator[](Key&& key) requires kIsMap<Table> {
    return try_emplace(std::forward<Key>(key)).first->second;
  }
  template <typename Key, typename Mapped>
  std::pair<iterator, bool> emplace(Key&& key, Mapped&& mapped) requires kIsMap<Table> {
    return try_emplace(std::forward<Key>(key), std::forward<Mapped>(mapped));
  }
  template <typename Pair>
  std::pair<iterator, bool> insert(Pair&& entry) requires kIsMap<Table> {
    return try_emplace(std::forward<Pair>(entry).first, std::forward<Pair>(entry).second);
  }
  template <typename Key, typename Mapped>
  std::pair<iterator, bool> insert_or_assign(Key&& key, Mapped&& mapped) requires kIsMap<Table> {
    if (auto found = table_.find(key); found != table_.end()) {
      found->second = std::forward<Mapped>(mapped);
      return {found, false};
    }
    return try_emplace(std::forward<Key>(key), std::forward<Mapped>(mapped));
  }

  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) {
      if constexpr (kIsMap<Table> || std::is_convertible_v<decltype(*first), value_type>) {
        insert(*first);
      } else {
        emplace(*first);
      }
    }
  }
  void insert(std::initializer_list<value_type> values) { insert(values.begin(), values.end()); }

 private:
  static_assert(std::is_nothrow_move_constructible_v<typename Table::init_type>,
                "a table moves its elements when it grows, and that must not throw");
  // A table that failed to allocate is not destroyed; with stateless hashing and comparison it
  // then holds nothing at all.
  static_assert(std::is_empty_v<hasher> && std::is_empty_v<key_equal>);

  static const auto& key_of(const value_type& value) {
    if constexpr (kIsMap<Table>) {
      return value.first;
    } else {
      return value;
    }
  }

  // Inserts a built element, or a copy that cannot throw.
  template <typename Value>
  std::pair<iterator, bool> place(Value&& value) {
    if (room_ == 0) grow();
    return placed([&] { return table_.insert(std::forward<Value>(value)); });
  }

  // Runs an insertion into the table, for which there is room.
  template <typename Insertion>
  std::pair<iterator, bool> placed(Insertion&& insertion) {
    [[maybe_unused]] const size_type before = capacity();
    const std::pair<iterator, bool> result = insertion();
    assert(capacity() == before);
    room_ -= result.second;
    return result;
  }

  // Makes room as abseil does when a table is out of room: it doubles the capacity (plus one) of
  // a table more than 25/32 full, or of a small one, and otherwise rebuilds the table at the
  // same capacity, which clears the slots that erasures left behind. The room counted here may
  // be less than abseil's own, and then the rebuild finds nothing to do and only counts it anew.
  // A table starts at capacity 7 rather than 1, which spares most small tables two growths. An
  // insertion makes a full table grow before it looks for its key, so a duplicate may make it
  // grow one step early.
  void grow() {
    const size_type now = capacity();
    const bool full = now <= 16 || (size() + 1) * 32 > now * 25;
    const size_type capacity = full ? std::max<size_type>(now * 2 + 1, 7) : now;
    // 7/8 of a capacity is what abseil fills before it grows.
    grow_to(std::max(size() + 1, capacity - capacity / 8));
  }

  void grow_to(size_type elements) {
    if (elements > table_.max_size()) throw std::length_error("hash table too large");
    if (capacity() == 0) {
      // A table without an array has nothing to lose: it grows by itself, and if that fails it
      // is made anew, since it then owns nothing and its destructor would misread it.
      try {
        table_.reserve(elements);
      } catch (...) {
        new (&table_) Table(0, hasher(), key_equal(), allocator());
        throw;
      }
      room_ = elements - size();
      return;
    }
    union Scratch {
      Scratch() {}
      ~Scratch() {}
      Table table;
    } scratch;
    new (&scratch.table) Table(0, hasher(), key_equal(), allocator());
    // The only allocation that may fail; then the scratch table owns nothing, and is left
    // undestroyed for the same reason.
    scratch.table.reserve(elements);
    hand_over_.take_next_release();
    scratch.table.~Table();
    // Asks for the very array the scratch table had, and so takes it without allocating.
    [[maybe_unused]] const size_type before = capacity();
    table_.reserve(elements);
    if (hand_over_.release_unused()) {
      assert(capacity() == before);  // the table had room enough already
    }
    // Whether or not it rebuilt, the table now has room for this many elements.
    room_ = elements - size();
  }

  typename Table::allocator_type allocator() { return typename Table::allocator_type(&hand_over_); }

  HandOver hand_over_;
  Table table_;
  // How many new elements certainly fit without growth: at most abseil's own count, which
  // erasures may leave larger than this one.
  size_type room_ = 0;
};

}  // namespace hash_table_detail

template <typename T, typename Hash = absl::container_internal::hash_default_hash<T>,
          typename Eq = absl::container_internal::hash_default_eq<T>>
using HashSet = hash_table_detail::GuardedTable<
    absl::flat_hash_set<T, Hash, Eq, hash_table_detail::GrowthAllocator<T>>>;

template <typename K, typename V, typename Hash = absl::container_internal::hash_default_hash<K>,
          typename Eq = absl::container_internal::hash_default_eq<K>>
using HashMap = hash_table_detail::GuardedTable<
    absl::flat_hash_map<K, V, Hash, Eq, hash_table_detail::GrowthAllocator<std::pair<const K, V>>>>;

}  // namespace rdf
