#pragma once

#include <Python.h>

#include <cxxabi.h>

#include <exception>
#include <new>
#include <utility>

#include "engine/oversized_terms.hpp"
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
//
// One unwinding passes through: a thread that takes the interpreter lock back while the
// interpreter shuts down is ended by the interpreter with a forced unwind (pthread_exit), and the
// C++ runtime ends the whole process if a catch-all swallows that unwind or if it meets a
// noexcept frame. So neither this fence nor any frame between it and the lock's re-acquisition is
// noexcept. A forced unwind carries no object, and the runtime binds the handler's reference to
// null, which the sanitizer's null check would report.
template <typename Body>
[[gnu::no_sanitize("null")]] PyObject* fenced(Body&& body) {
  claim_thread_state();
  try {
    return std::forward<Body>(body)();
  } catch (const abi::__forced_unwind&) {
    throw;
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
// the lock held. The work must not touch any Python object. The lock is taken back by plain
// calls, never from a destructor: destructors are noexcept, and taking the lock may end the
// thread with a forced unwind (see `fenced`).
template <typename Work>
auto without_interpreter_lock(Work&& work) {
  PyThreadState* state = PyEval_SaveThread();
  auto result = [&] {
    try {
      return std::forward<Work>(work)();
    } catch (...) {
      PyEval_RestoreThread(state);
      throw;
    }
  }();
  PyEval_RestoreThread(state);
  return result;
}

// The common tail of an entry point: run the engine work without the lock, then turn its value
// into Python objects or its error into the mapped exception.
template <typename Work, typename ToPython>
PyObject* run_engine(Work&& work, ToPython&& to_python) {
  auto result = without_interpreter_lock(
      [&] { return engine::refusing_oversized_terms(std::forward<Work>(work)); });
  if (!result) return raise_error(result.error());
  return std::forward<ToPython>(to_python)(*result);
}

}  // namespace native
