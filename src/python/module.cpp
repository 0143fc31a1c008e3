/*
 * Builds the _native extension module through multi-phase initialisation. PyInit__native hands
 * back only the definition, and Python then runs the Py_mod_exec slot on the new module object.
 * That slot registers the two classes, the function table and the ValidationFailure type, chaining
 * each step with && so the first failure skips the rest and the import fails with -1.
 */
#include <Python.h>

#include "python/call.hpp"
#include "python/compiled_shapes.hpp"
#include "python/errors.hpp"
#include "python/functions.hpp"
#include "python/target_data.hpp"

namespace native {

namespace {

// In registration order; the docs carry only the text signatures.
PyMethodDef functions[] = {
    {"parse_rdf", as_method(parse_rdf), kVectorcall, "parse_rdf(source, rdf_format, base)\n--\n\n"},
    {"additions", as_method(additions), kVectorcall,
     "additions(before, rdf_format, after)\n--\n\n"},
    {"infer", as_method(infer), kVectorcall,
     "infer(source, rdf_format, mode, destination=None)\n--\n\n"},
    {"inoculate", as_method(inoculate), kVectorcall,
     "inoculate(source, rdf_format, ontology)\n--\n\n"},
    {"query", as_method(query), kVectorcall, "query(source, rdf_format, query)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

bool add(PyObject* module, const char* name, PyObject* value) {
  // A null value means the lookup that produced it already failed and raised, so it is reported
  // without touching the module. PyModule_AddObjectRef takes a reference of its own, which leaves
  // the process-wide objects holding theirs.
  return value != nullptr && PyModule_AddObjectRef(module, name, value) == 0;
}

// Each step stops the import at its first failure, leaving its exception raised.
bool register_native(PyObject* module) {
  return add(module, "CompiledShapes", compiled_shapes_type()) &&
         add(module, "TargetData", target_data_type()) &&
         PyModule_AddFunctions(module, functions) == 0 &&
         add(module, "ValidationFailure", validation_failure_type());
}

int exec_module(PyObject* module) {
  // The lambda returns a new reference to None only as a success token, because fenced deals in
  // PyObject*; null means an exception is set.
  PyObject* failed = fenced([&]() -> PyObject* {
    if (!PyModule_Check(module)) {
      return raise_message(PyExc_TypeError, "the execution step needs a module object");
    }
    return register_native(module) ? Py_NewRef(Py_None) : nullptr;
  });
  if (failed == nullptr) return -1;
  // The token carries no result, so it is released at once.
  Py_DECREF(failed);
  return 0;
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec_module)}, {0, nullptr}};

// An m_size of 0 means the module keeps no per-module state.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace native

PyMODINIT_FUNC PyInit__native() {
  return PyModuleDef_Init(&native::module_def);
}
