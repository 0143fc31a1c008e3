#pragma once

#include <cstddef>

namespace rdf::xsd {

// Marks the calling thread as inside one of our GMP operations for its lifetime. GMP's own
// allocator ends the process when memory runs out; while a scope is open, a failed GMP
// allocation throws std::bad_alloc instead, which reaches the caller as any other allocation
// failure does.
//
// GMP cannot return from a failed allocation, so the exception unwinds through its frames (built
// with unwind tables, as every Debian build is). GMP may leave the variable it was writing
// inconsistent (some functions record a new size before the allocation that backs it), so the
// variables written in a failed operation are abandoned, never freed: see
// gmp_operation_failed(). Every operation writes into fresh variables of its own and only reads
// the values it was given, so nothing that outlives the operation is touched. What the failed
// call had allocated leaks, once, under memory exhaustion.
//
// The allocation functions are process-wide, so they are installed only over GMP's defaults
// (never over another library's), and outside a scope they fail as the defaults do.
class GmpScope {
 public:
  GmpScope();
  ~GmpScope();
  GmpScope(const GmpScope&) = delete;
  GmpScope& operator=(const GmpScope&) = delete;
};

// Whether a GMP allocation failed in the operation now unwinding; its variables must not be
// cleared.
bool gmp_operation_failed();

// Throws std::bad_alloc unless a value of `bits` bits fits a GMP integer: GMP itself aborts on a
// size past its limit rather than reporting it.
void require_gmp_size(std::size_t bits);

}  // namespace rdf::xsd
