/*
 * Declares the module-level functions in the vectorcall signature (module, argument array,
 * positional count, keyword-name tuple). The module registers them with kVectorcall through
 * as_method.
 */
#pragma once

#include <Python.h>

namespace native {

// The module's functions, in the interpreter's vectorcall form.
PyObject* parse_rdf(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* additions(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* infer(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* inoculate(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* query(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace native
