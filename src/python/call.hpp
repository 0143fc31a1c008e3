#pragma once

#include <Python.h>

#include <string>
#include <tuple>
#include <utility>

#include "python/binder.hpp"
#include "python/boundary.hpp"
#include "python/conversions.hpp"
#include "python/formats.hpp"

namespace native {

// The opening every entry point with an `rdf_format` parameter shares: bind and convert the
// arguments, then map the format name (always the second parameter) with the lock still held.
// `body` receives the format and every converted argument in parameter order.
template <typename... Values, typename Body>
PyObject* with_format(const Parameters<Values...>& parameters, const CallArguments& call,
                      Body&& body) {
  auto values = arguments(parameters, call);
  if (!values) return nullptr;
  auto format = rdf_format(std::get<1>(*values));
  if (!format) return nullptr;
  return std::apply([&](const auto&... value) { return body(*format, value...); }, *values);
}

// Method table entries for functions in the vectorcall form.
constexpr int kVectorcall = METH_FASTCALL | METH_KEYWORDS;
template <typename Function>
PyCFunction as_method(Function function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

inline PyObject* nquads_to_python(const std::string& nquads) {
  return to_python(nquads);
}

}  // namespace native
