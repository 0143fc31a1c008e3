/*
 * Hands out memory by bumping next_ toward end_ inside the newest block, and opens a new block
 * when the rest of the current one is too small. Blocks start at 16 KiB and double up to 1 MiB; a
 * larger request gets a block of its own size. reset keeps one block and rewinds into it, while
 * release drops all blocks, so what was allocated before either call is gone.
 */
#include "rdf/jsonld/heap.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rdf::jsonld {

namespace {

// Blocks grow with the heap, so a large document takes few of them and a small one little room.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;

// Rounds up to a multiple of align: address 13 with align 8 moves by (8 - 5) % 8 = 3 to 16, and
// address 16 moves by (8 - 0) % 8 = 0.
std::byte* align_up(std::byte* p, std::size_t align) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return p + ((align - address % align) % align);
}

}  // namespace

std::string_view Heap::copy(std::string_view text) {
  // Empty text takes no room and gives an empty view.
  if (text.empty()) return {};
  char* room = allocate<char>(text.size());
  std::memcpy(room, text.data(), text.size());
  return {room, text.size()};
}

void* Heap::allocate_bytes(std::size_t bytes, std::size_t align) {
  if (next_ != nullptr) {
    std::byte* start = align_up(next_, align);
    // Padding can carry start past end_, so that is tested before the subtraction, which would
    // otherwise wrap to a huge size.
    if (start <= end_ && static_cast<std::size_t>(end_ - start) >= bytes) {
      next_ = start + bytes;
      return start;
    }
  }
  return allocate_in_new_block(bytes, align);
}

void* Heap::allocate_in_new_block(std::size_t bytes, std::size_t align) {
  const std::size_t grown =
      blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * blocks_.back().size);
  // bytes + align covers the worst padding, so the request always fits; what was left in the
  // previous block is not used again.
  const std::size_t size = std::max(grown, bytes + align);
  if (blocks_.size() == blocks_.capacity())
    blocks_.reserve(std::max<std::size_t>(8, 2 * blocks_.size()));
  blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
  std::byte* start = align_up(blocks_.back().memory.get(), align);
  next_ = start + bytes;
  end_ = blocks_.back().memory.get() + size;
  return start;
}

void Heap::reset() {
  // The largest block of the usual sizes stays; one made for a single large value does not.
  auto kept = blocks_.end();
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    // Keeps the largest block no bigger than kLargestBlock, the first of equal ones.
    if (it->size <= kLargestBlock && (kept == blocks_.end() || it->size > kept->size)) kept = it;
  }
  if (kept == blocks_.end()) {
    release();
    return;
  }
  // Moving the kept block to the front lets resize(1) free all others.
  std::swap(blocks_.front(), *kept);
  blocks_.resize(1);
  next_ = blocks_.front().memory.get();
  end_ = next_ + blocks_.front().size;
}

void Heap::release() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  next_ = nullptr;
  end_ = nullptr;
}

}  // namespace rdf::jsonld
