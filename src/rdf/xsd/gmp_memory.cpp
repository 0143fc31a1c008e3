#include "rdf/xsd/gmp_memory.hpp"

#include <gmp.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

// GMP's default allocation functions, exported by libgmp though not declared in gmp.h.
extern "C" {
void* __gmp_default_allocate(std::size_t);
void* __gmp_default_reallocate(void*, std::size_t, std::size_t);
void __gmp_default_free(void*, std::size_t);
}

namespace rdf::xsd {

namespace {

// The initial-exec model keeps these in the static TLS block: touching them never allocates, so
// they work when memory has run out.
thread_local int open_scopes __attribute__((tls_model("initial-exec"))) = 0;
thread_local bool failed __attribute__((tls_model("initial-exec"))) = false;

[[noreturn]] void out_of_memory(std::size_t size) {
  if (open_scopes > 0) {
    failed = true;
    throw std::bad_alloc();
  }
  // Another user of GMP in the process: fail as GMP's own allocator does.
  std::fprintf(stderr, "GNU MP: Cannot allocate memory (size=%zu)\n", size);
  std::abort();
}

void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) out_of_memory(size);
  return block;
}

void* reallocate(void* block, std::size_t /*old_size*/, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) out_of_memory(size);
  return moved;
}

void release(void* block, std::size_t /*size*/) {
  std::free(block);
}

// The defaults allocate with malloc too, so blocks made before the switch are freed correctly.
bool install_allocation_functions() {
  void* (*current_allocate)(std::size_t) = nullptr;
  void* (*current_reallocate)(void*, std::size_t, std::size_t) = nullptr;
  void (*current_free)(void*, std::size_t) = nullptr;
  mp_get_memory_functions(&current_allocate, &current_reallocate, &current_free);
  if (current_allocate == &__gmp_default_allocate &&
      current_reallocate == &__gmp_default_reallocate && current_free == &__gmp_default_free) {
    mp_set_memory_functions(&allocate, &reallocate, &release);
  }
  return true;
}

}  // namespace

GmpScope::GmpScope() {
  [[maybe_unused]] static const bool installed = install_allocation_functions();
  if (open_scopes++ == 0) failed = false;
}

GmpScope::~GmpScope() {
  if (--open_scopes == 0) failed = false;
}

bool gmp_operation_failed() {
  return failed;
}

void require_gmp_size(std::size_t bits) {
  constexpr std::size_t kMaxBits = static_cast<std::size_t>(INT_MAX) * GMP_NUMB_BITS;
  if (bits > kMaxBits) throw std::bad_alloc();
}

}  // namespace rdf::xsd
