#include "query/tree_variant.hpp"

namespace query::tree_detail {

namespace {

// Initial-exec keeps the pointer in the static TLS block, so a first use on a thread never
// allocates (the module is loaded with dlopen, where other models allocate lazily).
thread_local std::vector<PendingCopy>* pending __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

std::vector<PendingCopy>* pending_copies() {
  return pending;
}

void copy_flat(void* target, const void* source, void (*fill)(void*, const void*)) {
  std::vector<PendingCopy> own;
  struct Restore {
    std::vector<PendingCopy>* outer;
    ~Restore() { pending = outer; }
  } restore{std::exchange(pending, &own)};
  fill(target, source);
  while (!own.empty()) {
    const PendingCopy next = own.back();
    own.pop_back();
    next.fill(next.target, next.source);
  }
}

}  // namespace query::tree_detail
