#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace rdf {

// An allocator that takes its memory from a piece of its container's owner (`Source`, with
// allocate(bytes) and deallocate(pointer, bytes)), which sees every allocation of the container
// and so can set memory aside for it. Swaps and moves of the container leave each allocator where
// it is, so that it keeps referring to its own owner; the owner gives a container moved into it
// its own allocator.
template <typename T, typename Source>
class BoundAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;
  using is_always_equal = std::true_type;

  explicit BoundAllocator(Source* source) noexcept : source_(source) {}
  template <typename U>
  BoundAllocator(const BoundAllocator<U, Source>& other) noexcept  // NOLINT: rebinding converts
      : source_(other.source_) {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    return static_cast<T*>(source_->allocate(n * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t n) noexcept { source_->deallocate(memory, n * sizeof(T)); }

  friend bool operator==(const BoundAllocator&, const BoundAllocator&) { return true; }

 private:
  template <typename, typename>
  friend class BoundAllocator;
  Source* source_;
};

}  // namespace rdf
