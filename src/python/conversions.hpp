#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace native {

// The C++ forms arguments convert to. Texts are views of the str's own UTF-8 buffer: the caller
// keeps the str alive for the whole call and a str never changes, so the engine may read them
// with the interpreter lock released. Items of sequences are copied, since another thread may
// change a list while the engine runs.
using Text = std::string_view;
using OptionalText = std::optional<std::string_view>;
using Texts = std::vector<std::string>;
using Namespaces = std::vector<std::pair<std::string, std::string>>;
struct Flag {
  bool value = false;
};
struct Count {
  std::uint64_t value = 0;
};

// Each raises a TypeError (or the interpreter's OverflowError for counts) and returns false when
// the object does not convert.
bool convert(PyObject* object, Text& out);
bool convert(PyObject* object, OptionalText& out);
bool convert(PyObject* object, Flag& out);
bool convert(PyObject* object, Count& out);
bool convert(PyObject* object, Texts& out);
bool convert(PyObject* object, Namespaces& out);

// Raises "'{type}' object is not an instance of '{expected}'" and returns false.
bool not_an_instance(PyObject* object, std::string_view expected);

// Result values: new references, or null with an exception set.
PyObject* to_python(std::string_view text);
PyObject* to_python(const std::vector<std::string>& texts);
PyObject* to_python(const std::vector<std::pair<std::string, std::string>>& pairs);

// A tuple of the values the makers return (new references). A maker runs only once every maker
// before it has succeeded, so none runs while an exception is pending.
template <typename... Makers>
PyObject* tuple_of(Makers&&... makers) {
  PyObject* parts[sizeof...(Makers)] = {};
  std::size_t made = 0;
  bool complete = ((parts[made] = makers(), parts[made++] != nullptr) && ...);
  PyObject* tuple = complete ? PyTuple_New(sizeof...(Makers)) : nullptr;
  if (tuple == nullptr) {
    for (PyObject* part : parts) Py_XDECREF(part);
    return nullptr;
  }
  for (std::size_t i = 0; i < sizeof...(Makers); ++i) {
    PyTuple_SetItem(tuple, static_cast<Py_ssize_t>(i), parts[i]);
  }
  return tuple;
}

}  // namespace native
