#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rdf::jsonld {

// Memory for values that all die together: the JSON of a document, the expansion of one of its
// nodes, the strings a read keeps until its end. Allocating is a pointer bump; nothing is freed
// one by one, so the values placed here are trivially destructible and hold no owners.
class Heap {
 public:
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Uninitialised room for `count` objects of a trivially destructible type.
  template <typename T>
  T* allocate(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    return static_cast<T*>(allocate_bytes(count * sizeof(T), alignof(T)));
  }

  // A copy of the text that lives as long as the heap keeps its memory.
  std::string_view copy(std::string_view text);

  // Frees everything but one block, which later allocations reuse.
  void reset();
  // Frees everything.
  void release();

 private:
  struct Block {
    std::unique_ptr<std::byte[]> memory;
    std::size_t size;
  };

  void* allocate_bytes(std::size_t bytes, std::size_t align);
  void* allocate_in_new_block(std::size_t bytes, std::size_t align);

  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
};

}  // namespace rdf::jsonld
