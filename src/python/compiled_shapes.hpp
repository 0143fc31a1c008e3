#pragma once

#include <Python.h>

namespace native {

// The class CompiledShapes, made once per process on first need.
PyObject* compiled_shapes_type();

}  // namespace native
