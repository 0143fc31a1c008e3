#pragma once

#include <Python.h>

#include "rdf/dataset.hpp"

namespace native {

// The class TargetData, made once per process on first need.
PyObject* target_data_type();

// A TargetData argument: the snapshot's dataset, kept alive by the caller's reference.
struct TargetDataArgument {
  const rdf::Dataset* dataset = nullptr;
};
bool convert(PyObject* object, TargetDataArgument& out);

}  // namespace native
