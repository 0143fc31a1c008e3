/*
 * Maps engine errors to Python exceptions and raises them with UTF-8 messages. The
 * ValidationFailure exception type is created once, on first need, and cached in an atomic.
 */
#include "python/errors.hpp"

#include <atomic>

#include "python/once.hpp"

namespace native {

namespace {

std::atomic<PyObject*> validation_failure{nullptr};

// Runtime and Query errors both become RuntimeError. A kind value outside the switch falls through
// to RuntimeError too.
PyObject* exception_type_for(engine::Error::Kind kind) {
  switch (kind) {
    case engine::Error::Kind::ValidationFailure:
      return validation_failure_type();
    case engine::Error::Kind::Unsupported:
      return PyExc_NotImplementedError;
    case engine::Error::Kind::Invalid:
      return PyExc_ValueError;
    case engine::Error::Kind::Runtime:
    case engine::Error::Kind::Query:
      return PyExc_RuntimeError;
  }
  return PyExc_RuntimeError;
}

}  // namespace

PyObject* validation_failure_type() {
  return once(validation_failure, [] {
    // It subclasses ValueError, so code that catches ValueError also catches validation failures.
    PyObject* type = PyErr_NewException("_native.ValidationFailure", PyExc_ValueError, nullptr);
    if (type == nullptr) {
      PyErr_SetString(PyExc_RuntimeError, "Failed to initialize new exception type.");
    }
    return type;
  });
}

PyObject* raise_message(PyObject* type, std::string_view message) {
  // Decoding uses "replace", so invalid bytes become U+FFFD instead of the message itself failing.
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) return nullptr;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
  return nullptr;
}

PyObject* raise_error(const engine::Error& error) {
  PyObject* type = exception_type_for(error.kind());
  // The type is null only when ValidationFailure could not be created, and an exception is then
  // already set.
  if (type == nullptr) return nullptr;
  return raise_message(type, error.display());
}

}  // namespace native
