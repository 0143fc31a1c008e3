/*
 * Defines the TargetData class. Construction parses the source, adds every named graph's triples
 * to the default graph, and stores the resulting dataset as the instance's immutable payload. The
 * type object is made lazily through once() and kept for the life of the process. convert lets
 * other functions accept a TargetData argument by borrowing a pointer to its dataset.
 */
#include "python/target_data.hpp"

#include <atomic>
#include <memory>

#include "engine/graph/union_view.hpp"
#include "python/call.hpp"
#include "python/once.hpp"
#include "python/payload_object.hpp"

namespace native {

namespace {

const Parameters<Text, Text, OptionalText> kParameters{"TargetData.__new__()",
                                                       {"source", "rdf_format", "base"}};

// Null until target_data_type first succeeds; after that it holds the published type.
std::atomic<PyObject*> type_object{nullptr};

// The parsed data with every named-graph triple also in the default graph, so the target
// questions see the union without building it on every call.
engine::Result<rdf::Dataset> snapshot_of(Text source, RdfFormat format, OptionalText base) {
  auto data = parse_data(source, format, base);
  // The union is added only on success; an error passes through unchanged.
  if (data) engine::graph::add_union(*data);
  return data;
}

PyObject* new_target_data(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fenced([&] {
    // tp_new receives a positional tuple and a keyword dict, so the arguments are read with
    // from_tuple instead of from_vector.
    return with_format(kParameters, CallArguments::from_tuple(args, kwargs),
                       [&](RdfFormat format, Text source, Text, OptionalText base) {
                         return run_engine([&] { return snapshot_of(source, format, base); },
                                           [&](rdf::Dataset& data) {
                                             // The requested type is passed on, so an instance of
                                             // a subclass is allocated with its own type. The
                                             // dataset is moved into a heap payload that
                                             // dealloc_payload frees.
                                             return wrap_payload(
                                                 type,
                                                 std::make_unique<rdf::Dataset>(std::move(data)));
                                           });
                       });
  });
}

// There is no tp_init slot, so every instance is complete when tp_new returns.
PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_target_data)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_payload<rdf::Dataset>)},
    {Py_tp_doc,
     const_cast<char*>("TargetData(source, rdf_format, base)\n--\n\n"
                       "Immutable data snapshot with a precomputed default-union view.")},
    {0, nullptr},
};

// The basic size is the payload layout, a header plus one pointer. BASETYPE allows subclassing,
// and IMMUTABLETYPE stops attributes being set on the class.
PyType_Spec spec = {
    "vexilo_brakka._native.TargetData",
    sizeof(PayloadObject<rdf::Dataset>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_IMMUTABLETYPE,
    slots,
};

}  // namespace

PyObject* target_data_type() {
  return once(type_object, [] { return PyType_FromSpec(&spec); });
}

bool convert(PyObject* object, TargetDataArgument& out) {
  PyObject* type = target_data_type();
  // If type creation fails, its exception stays raised and the conversion reports failure.
  if (type == nullptr) return false;
  if (!PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
    return not_an_instance(object, "TargetData");
  }
  // The pointer is borrowed and stays valid only while the caller holds a reference to object.
  out.dataset = &payload_of<rdf::Dataset>(object);
  return true;
}

}  // namespace native
