#include "rdf/stack_guard.hpp"

#include <pthread.h>

namespace rdf {

namespace {

// When the thread's bounds cannot be read, the stack is taken to end this far below the frame
// that asked: small enough for any thread a host is likely to start.
constexpr std::uintptr_t kAssumedStack = 256 * 1024;

std::uintptr_t read_stack_low_end() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  const bool read = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  return read ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

// The low end of the calling thread's stack (stacks grow downwards on every target we build
// for). Reading it may parse /proc/self/maps for the main thread, so it is read once per thread.
// The initial-exec model keeps the cache in the static TLS block: a first use never allocates,
// so it cannot fail under memory pressure.
std::uintptr_t stack_low_end() {
  static thread_local std::uintptr_t cached __attribute__((tls_model("initial-exec"))) = 0;
  if (cached == 0) cached = read_stack_low_end();
  return cached;
}

}  // namespace

StackGuard::StackGuard(std::size_t reserve) {
  const std::uintptr_t here = current_frame();
  std::uintptr_t low = stack_low_end();
  if (low == 0 || low >= here) low = here > kAssumedStack ? here - kAssumedStack : 0;
  limit_ = low + reserve;
}

}  // namespace rdf
