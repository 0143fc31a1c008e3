#pragma once

#include <Python.h>

#include <string_view>

#include "engine/error.hpp"

namespace native {

// The exception type _native.ValidationFailure (a ValueError), created on first need.
PyObject* validation_failure_type();

// Raises the Python exception an engine error maps to; always returns null.
PyObject* raise_error(const engine::Error& error);

// Raises an exception of the given type with a UTF-8 message; always returns null.
PyObject* raise_message(PyObject* type, std::string_view message);

}  // namespace native
