#pragma once

#include <Python.h>

#include <atomic>

namespace native {

// A process-wide Python object made on first need and kept for the life of the process. Creation
// runs with the interpreter lock held but may let other threads run in between (type creation can
// run Python code), so two threads can both create one; the first to publish wins and the other
// drops its copy.
template <typename Create>
PyObject* once(std::atomic<PyObject*>& cell, Create&& create) {
  if (PyObject* ready = cell.load(std::memory_order_acquire)) return ready;
  PyObject* made = create();
  if (made == nullptr) return nullptr;
  PyObject* published = nullptr;
  if (!cell.compare_exchange_strong(published, made, std::memory_order_acq_rel)) {
    Py_DECREF(made);
    return published;
  }
  return made;
}

}  // namespace native
