#pragma once

#include <Python.h>

#include <memory>

namespace native {

// The instance layout of a class that owns one immutable C++ value, built completely before the
// object exists and dropped with it.
template <typename Payload>
struct PayloadObject {
  PyObject_HEAD Payload* payload;
};

template <typename Payload>
PyObject* wrap_payload(PyTypeObject* type, std::unique_ptr<Payload> payload) {
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  PyObject* self = alloc(type, 0);
  if (self == nullptr) return nullptr;
  reinterpret_cast<PayloadObject<Payload>*>(self)->payload = payload.release();
  return self;
}

template <typename Payload>
const Payload& payload_of(PyObject* self) {
  return *reinterpret_cast<PayloadObject<Payload>*>(self)->payload;
}

template <typename Payload>
void dealloc_payload(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<PayloadObject<Payload>*>(self)->payload;
  auto free = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free(self);
  Py_DECREF(type);
}

}  // namespace native
