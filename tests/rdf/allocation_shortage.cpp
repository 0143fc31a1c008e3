/*
 * Replaces the global allocation and deallocation functions with malloc and free behind one shared
 * countdown, so a test can make memory run out at a chosen allocation. allocations_made_by sets
 * the countdown very high, runs the work and reports how far it fell. runs_out_of_memory sets it
 * to the allowed count and reports whether std::bad_alloc escaped. Both set the countdown back to
 * -1 afterwards, which turns the shortage off.
 */
#include "allocation_shortage.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the shortage starts; negative while no shortage is planned.
std::atomic<long> allocations_left{-1};

// A positive countdown drops by one through the compare-and-swap loop, and only zero means out.
// Zero is never decremented, so once it is reached every later call fails. Example: with 2 left,
// the calls return false, false, and then true from then on.
bool shortage() {
  long left = allocations_left.load(std::memory_order_relaxed);
  while (left > 0 &&
         !allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
  }
  return left == 0;
}

void* allocate(std::size_t size) {
  // A zero-byte request is passed to malloc as one byte.
  return shortage() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every form that allocates and frees through malloc, so that the sanitizers' own forms are never
// paired with these.
void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace rdf::testing {

long allocations_made_by(const std::function<void()>& run) {
  constexpr long kPlenty = 1L << 40;
  allocations_left = kPlenty;
  run();
  // The count made is how far the countdown fell, and the exchange also turns the shortage off.
  // Example: 1000 allocations leave kPlenty - 1000, which gives 1000.
  return kPlenty - allocations_left.exchange(-1);
}

bool runs_out_of_memory(long allowed, const std::function<void()>& run) {
  allocations_left = allowed;
  bool out_of_memory = false;
  try {
    run();
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  allocations_left = -1;
  return out_of_memory;
}

}  // namespace rdf::testing
