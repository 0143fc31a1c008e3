#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rdf/jsonld/heap.hpp"

namespace rdf::jsonld {

// Distinct texts with dense ids: each text is kept once, so that an IRI a document names a
// thousand times is one string, and ids stand for texts wherever texts would be compared.
// Every structure here survives a failed allocation unchanged.
class StringPool {
 public:
  using Id = std::uint32_t;
  // Ids stay below 2^31, leaving the upper half to callers' own identifiers.
  static constexpr std::size_t kMaxSize = (std::size_t{1} << 31) - 1;

  // Texts that are not already kept are copied into `storage`, which must outlive the pool.
  explicit StringPool(Heap& storage) : storage_(storage) {}

  Id intern(std::string_view text) { return add(text, true); }
  // The same for a text that outlives the pool already, which is kept without a copy.
  Id intern_kept(std::string_view text) { return add(text, false); }
  // The kept copy of a text.
  std::string_view keep(std::string_view text) { return this->text(intern(text)); }

  std::optional<Id> find(std::string_view text) const;
  std::string_view text(Id id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }
  // Bytes of text the pool has copied into its storage.
  std::size_t copied_bytes() const { return copied_bytes_; }

 private:
  static constexpr std::uint32_t kEmpty = 0;  // slots hold id + 1

  Id add(std::string_view text, bool copy);
  void grow();
  std::size_t slot_of(std::string_view text, std::size_t hash) const;

  Heap& storage_;
  std::vector<std::string_view> texts_;
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> slots_;  // open addressing, a power of two in size
  std::size_t copied_bytes_ = 0;
};

}  // namespace rdf::jsonld
