/*
 * Interns texts in an open-addressing table whose slots hold id + 1, probing linearly from the
 * hash, while texts and their hashes sit in parallel vectors indexed by id. Add grows the table
 * before an insertion could leave it more than half full, so every probe meets an empty slot.
 */
#include "rdf/jsonld/string_pool.hpp"

#include <functional>
#include <limits>
#include <new>

namespace rdf::jsonld {

namespace {

std::size_t hash_of(std::string_view text) {
  return std::hash<std::string_view>()(text);
}

}  // namespace

std::size_t StringPool::slot_of(std::string_view text, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // This ends because the table is never more than half full.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == kEmpty) return slot;
    if (hashes_[entry - 1] == hash && texts_[entry - 1] == text) return slot;
  }
}

std::optional<StringPool::Id> StringPool::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t entry = slots_[slot_of(text, hash_of(text))];
  if (entry == kEmpty) return std::nullopt;
  return entry - 1;
}

StringPool::Id StringPool::add(std::string_view text, bool copy) {
  // Growing before probing keeps the slot found valid: the first text, with no slots yet, makes
  // 128 of them.
  if (2 * (texts_.size() + 1) > slots_.size()) grow();
  const std::size_t hash = hash_of(text);
  const std::size_t slot = slot_of(text, hash);
  if (slots_[slot] != kEmpty) return slots_[slot] - 1;
  if (texts_.size() >= kMaxSize) throw std::bad_alloc();
  // Room first, so that a failed allocation leaves the pool as it was.
  if (texts_.size() == texts_.capacity()) {
    const std::size_t capacity = std::max<std::size_t>(64, 2 * texts_.size());
    texts_.reserve(capacity);
    hashes_.reserve(capacity);
  } else if (hashes_.size() == hashes_.capacity()) {
    // The hashes may lag the texts' capacity after an earlier reserve failed between the two, so
    // they are brought level and neither push_back can throw.
    hashes_.reserve(texts_.capacity());
  }
  const std::string_view kept = copy ? storage_.copy(text) : text;
  if (copy) copied_bytes_ += text.size();
  texts_.push_back(kept);
  hashes_.push_back(hash);
  // The slot stores the new size, which is the new id plus one.
  slots_[slot] = static_cast<std::uint32_t>(texts_.size());
  return static_cast<Id>(texts_.size() - 1);
}

void StringPool::grow() {
  std::vector<std::uint32_t> slots(std::max<std::size_t>(128, 2 * slots_.size()), kEmpty);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t id = 0; id < texts_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots[slot] != kEmpty) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(id + 1);
  }
  slots_ = std::move(slots);
}

}  // namespace rdf::jsonld
