#pragma once

#include <functional>

// Memory running out at a chosen allocation, for the programs that link allocation_shortage.cpp:
// it replaces the global allocation functions. Once memory has run out it stays out, as in a real
// shortage, so the unwinding itself finds none either.
namespace rdf::testing {

// How many allocations `run` makes with plenty of memory.
long allocations_made_by(const std::function<void()>& run);

// Runs `run` with memory running out after `allowed` allocations; true when it ended in
// std::bad_alloc.
bool runs_out_of_memory(long allowed, const std::function<void()>& run);

}  // namespace rdf::testing
