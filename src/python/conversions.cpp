/*
 * Converts Python argument objects into the C++ forms declared in conversions.hpp, and C++ results
 * back into Python objects. Every converter returns false with a Python exception set when it
 * fails, so the binder only has to pass the failure on. Sequence arguments are read by iteration,
 * with one converter per item. Lists are built with one maker per item and are released on the
 * first failure. Reference holds one owned reference and releases it when it leaves scope.
 */
#include "python/conversions.hpp"

#include <algorithm>

#include "python/errors.hpp"
#include "rdf/concat.hpp"

namespace native {

namespace {

// Holds one new reference, or null, and releases it at scope exit; Py_XDECREF accepts null.
struct Reference {
  PyObject* object;
  ~Reference() { Py_XDECREF(object); }
};

// Used only to build error messages. Any failure clears its own exception and yields "?", so it
// cannot hide the TypeError about to be raised.
std::string type_name(PyObject* object) {
  Reference name{PyType_GetName(Py_TYPE(object))};
  if (name.object == nullptr) {
    PyErr_Clear();
    return "?";
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.object, &size);
  if (text == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// A missing attribute or a value that is not a str counts as no match. The exception is cleared
// and false is returned.
bool has_attribute_text(PyObject* object, const char* attribute, std::string_view expected) {
  Reference value{PyObject_GetAttrString(object, attribute)};
  if (value.object == nullptr) {
    PyErr_Clear();
    return false;
  }
  Py_ssize_t size = 0;
  const char* text =
      PyUnicode_Check(value.object) ? PyUnicode_AsUTF8AndSize(value.object, &size) : nullptr;
  if (text == nullptr) {
    PyErr_Clear();
    return false;
  }
  return std::string_view(text, static_cast<std::size_t>(size)) == expected;
}

// NumPy's bool scalar is not a subclass of bool, yet callers pass it where a flag is expected.
bool is_numpy_bool(PyObject* object) {
  // The attributes are read from the type: __module__ must be "numpy" and __name__ either "bool_"
  // or "bool".
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  return has_attribute_text(type, "__module__", "numpy") &&
         (has_attribute_text(type, "__name__", "bool_") ||
          has_attribute_text(type, "__name__", "bool"));
}

// The str's buffer view is copied into an owned string, because a sequence item may be dropped or
// replaced once the call moves on.
bool copy_text(PyObject* object, std::string& out) {
  Text view;
  if (!convert(object, view)) return false;
  out.assign(view);
  return true;
}

// How many items a sequence argument may have reserved before any is read.
constexpr Py_ssize_t kMaxReserved = 1024;

// Reads a sequence argument item by item; a str is a sequence too but never what is meant. The
// items are read by iteration, as list() reads them, and the length the sequence reports only
// sizes the first reservation: a __len__ may claim far more items than there are.
template <typename Item>
bool convert_sequence(PyObject* object, std::vector<Item>& out,
                      bool (*convert_item)(PyObject*, Item&)) {
  // A str also passes PySequence_Check, so it is rejected first.
  if (PyUnicode_Check(object)) {
    raise_message(PyExc_TypeError, "Can't extract `str` to `Vec`");
    return false;
  }
  if (!PySequence_Check(object)) return not_an_instance(object, "Sequence");
  const Py_ssize_t size = PySequence_Size(object);
  // A negative size means PySequence_Size has already set an exception.
  if (size < 0) return false;
  Reference iterator{PyObject_GetIter(object)};
  if (iterator.object == nullptr) return false;
  out.clear();
  // For example, a __len__ that claims a billion items reserves only 1024 slots, while a list of 5
  // reserves 5.
  out.reserve(static_cast<std::size_t>(std::min(size, kMaxReserved)));
  while (true) {
    Reference item{PyIter_Next(iterator.object)};
    // A null item means either the end of iteration, with no exception, or a failure with one set.
    if (item.object == nullptr) return PyErr_Occurred() == nullptr;
    // The item is converted in place into a new last slot; on failure out is left partly filled.
    if (!convert_item(item.object, out.emplace_back())) return false;
  }
}

bool convert_namespace(PyObject* object, std::pair<std::string, std::string>& out) {
  if (!PyTuple_Check(object)) return not_an_instance(object, "tuple");
  if (PyTuple_Size(object) != 2) {
    raise_message(PyExc_TypeError, "expected tuple of length 2, but got tuple of length " +
                                       std::to_string(PyTuple_Size(object)));
    return false;
  }
  return copy_text(PyTuple_GetItem(object, 0), out.first) &&
         copy_text(PyTuple_GetItem(object, 1), out.second);
}

PyObject* pair_to_python(const std::pair<std::string, std::string>& pair) {
  Reference first{to_python(pair.first)};
  // The second string is made only if the first was. PyTuple_Pack takes its own references, and
  // both Reference guards release the originals.
  Reference second{first.object == nullptr ? nullptr : to_python(pair.second)};
  return second.object == nullptr ? nullptr : PyTuple_Pack(2, first.object, second.object);
}

PyObject* text_to_python(const std::string& text) {
  return to_python(text);
}

template <typename Item>
PyObject* list_of(const std::vector<Item>& items, PyObject* (*item_to_python)(const Item&)) {
  // PyList_SetItem takes over each item's reference. On failure, releasing the list also releases
  // the items already stored.
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
  if (list == nullptr) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = item_to_python(items[i]);
    if (item == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}

}  // namespace

bool not_an_instance(PyObject* object, std::string_view expected) {
  // None gets the text 'None' instead of its type name.
  std::string subject =
      object == Py_None ? "'None'" : rdf::concat("'", type_name(object), "' object");
  raise_message(PyExc_TypeError,
                subject + " is not an instance of '" + std::string(expected) + "'");
  return false;
}

bool convert(PyObject* object, Text& out) {
  if (!PyUnicode_Check(object)) return not_an_instance(object, "str");
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  // Decoding to UTF-8 can fail, for example on a lone surrogate, and then the exception is already
  // set. The buffer belongs to the str and lives as long as the str does.
  if (data == nullptr) return false;
  out = Text(data, static_cast<std::size_t>(size));
  return true;
}

bool convert(PyObject* object, OptionalText& out) {
  if (object == Py_None) {
    out.reset();
    return true;
  }
  return convert(object, out.emplace());
}

bool convert(PyObject* object, Flag& out) {
  if (!PyBool_Check(object) && !is_numpy_bool(object)) return not_an_instance(object, "bool");
  int truth = PyObject_IsTrue(object);
  if (truth < 0) return false;
  out.value = truth == 1;
  return true;
}

bool convert(PyObject* object, Count& out) {
  Reference index{PyNumber_Index(object)};
  if (index.object == nullptr) return false;
  // Ints and objects with __index__ are accepted. A negative value, or one above 2^64-1, raises
  // OverflowError: for example, -1 fails here.
  unsigned long long value = PyLong_AsUnsignedLongLong(index.object);
  // A result of all ones is also a valid value, so only a pending exception marks a failure.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out.value = value;
  return true;
}

bool convert(PyObject* object, Texts& out) {
  return convert_sequence<std::string>(object, out, copy_text);
}

bool convert(PyObject* object, Namespaces& out) {
  return convert_sequence<std::pair<std::string, std::string>>(object, out, convert_namespace);
}

PyObject* to_python(std::string_view text) {
  // Decoding is strict, so bytes that are not valid UTF-8 raise UnicodeDecodeError.
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

PyObject* to_python(const std::vector<std::string>& texts) {
  return list_of<std::string>(texts, text_to_python);
}

PyObject* to_python(const std::vector<std::pair<std::string, std::string>>& pairs) {
  return list_of<std::pair<std::string, std::string>>(pairs, pair_to_python);
}

}  // namespace native
