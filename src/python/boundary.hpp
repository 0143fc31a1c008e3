#pragma once

#include <Python.h>

#include <cxxabi.h>

#include <exception>
#include <new>
#include <utility>

#include "python/errors.hpp"

namespace native {

// The C++ runtime and this module keep per-thread state in thread-local storage that the
// dynamic loader allocates at a thread's first use of it; when that allocation fails, the loader
// ends the process. A thread's first exception may well come from running out of memory, so each
// entry claims that state up front, while memory is still there.
inline void claim_thread_state() noexcept {
  static thread_local char module_state = 0;
  [[maybe_unused]] char* volatile module = &module_state;
  [[maybe_unused]] abi::__cxa_eh_globals* volatile runtime = abi::__cxa_get_globals();
}

// Every entry point from Python runs its body through this fence: a C++ exception must never
// unwind into the interpreter, so any that escapes (allocation failure included) becomes a Python
// exception here. The body returns a new reference, or null with a Python exception set.
template <typename Body>
PyObject* fenced(Body&& body) noexcept {
  claim_thread_state();
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_RuntimeError, "internal error: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "internal error: unknown C++ exception");
  }
  return nullptr;
}

// Runs engine work with the interpreter lock released so other Python threads can run. The lock
// is taken back on every way out, a stray exception included, which then reaches the fence with
// the lock held. The work must not touch any Python object.
template <typename Work>
auto without_interpreter_lock(Work&& work) {
  struct Released {
    PyThreadState* state = PyEval_SaveThread();
    ~Released() { PyEval_RestoreThread(state); }
  } released;
  return std::forward<Work>(work)();
}

// The common tail of an entry point: run the engine work without the lock, then turn its value
// into Python objects or its error into the mapped exception.
template <typename Work, typename ToPython>
PyObject* run_engine(Work&& work, ToPython&& to_python) {
  auto result = without_interpreter_lock(std::forward<Work>(work));
  if (!result) return raise_error(result.error());
  return std::forward<ToPython>(to_python)(*result);
}

}  // namespace native
