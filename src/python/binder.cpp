/*
 * Matches a Python call's positional and keyword arguments to a fixed parameter list, and raises
 * the interpreter's own TypeError texts when they do not fit. CallArguments gathers borrowed
 * references from either the vectorcall form or the tuple-and-dict form. bind_arguments then fills
 * one slot per parameter: first the positional copy, then keyword placement, then the check of the
 * required slots. Any gap left after that becomes None. After a failed conversion, note_parameter
 * tags the pending exception with the parameter's name.
 */
#include "python/binder.hpp"

#include <algorithm>

#include "python/errors.hpp"

namespace native {

namespace {

// A null pointer means the UTF-8 conversion raised, for example on a lone surrogate. The caller
// then returns false with that exception set.
std::optional<std::string_view> utf8_of(PyObject* text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) return std::nullopt;
  return std::string_view(data, static_cast<std::size_t>(size));
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'", as the interpreter lists parameter names.
std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

// Always returns false, so callers can return its result directly. For example, most 3, required 1
// and given 4 gives "f() takes from 1 to 3 positional arguments but 4 were given".
bool too_many_positional(std::string_view callable, std::size_t most, std::size_t required,
                         std::size_t given) {
  std::string text(callable);
  text += " takes ";
  text += required == most ? std::to_string(most)
                           : "from " + std::to_string(required) + " to " + std::to_string(most);
  text += most == 1 ? " positional argument but " : " positional arguments but ";
  text += std::to_string(given) + (given == 1 ? " was given" : " were given");
  raise_message(PyExc_TypeError, text);
  return false;
}

bool bind_keyword(std::string_view callable, std::span<const std::string_view> parameters,
                  PyObject* name, PyObject* value, std::span<PyObject*> bound) {
  // A keyword name that is not a str is rejected before any UTF-8 decoding.
  if (!PyUnicode_Check(name)) {
    raise_message(PyExc_TypeError, std::string(callable) + " keywords must be strings");
    return false;
  }
  auto text = utf8_of(name);
  if (!text) return false;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Names match by exact UTF-8 text. A match on a slot already filled, whether by position or by
    // an earlier keyword, is the duplicate error.
    if (parameters[i] != *text) continue;
    if (bound[i] != nullptr) {
      raise_message(PyExc_TypeError, std::string(callable) + " got multiple values for argument '" +
                                         std::string(*text) + "'");
      return false;
    }
    bound[i] = value;
    return true;
  }
  raise_message(PyExc_TypeError, std::string(callable) + " got an unexpected keyword argument '" +
                                     std::string(*text) + "'");
  return false;
}

bool report_missing(std::string_view callable, std::span<const std::string_view> parameters,
                    std::size_t required, std::span<PyObject*> bound) {
  std::vector<std::string_view> missing;
  // Only the first `required` slots are checked, and all missing names are listed in one message
  // rather than stopping at the first.
  for (std::size_t i = 0; i < required; ++i) {
    if (bound[i] == nullptr) missing.push_back(parameters[i]);
  }
  if (missing.empty()) return true;
  raise_message(PyExc_TypeError, std::string(callable) + " missing " +
                                     std::to_string(missing.size()) + " required positional " +
                                     (missing.size() == 1 ? "argument" : "arguments") + ": " +
                                     quoted_list(missing));
  return false;
}

}  // namespace

CallArguments CallArguments::from_vector(PyObject* const* args, Py_ssize_t nargs,
                                         PyObject* kwnames) {
  CallArguments call;
  call.positional.assign(args, args + nargs);
  // In vectorcall, the keyword values follow the nargs positional values in args, in the order of
  // kwnames.
  Py_ssize_t named = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  for (Py_ssize_t i = 0; i < named; ++i) {
    call.keywords.emplace_back(PyTuple_GetItem(kwnames, i), args[nargs + i]);
  }
  return call;
}

CallArguments CallArguments::from_tuple(PyObject* args, PyObject* kwargs) {
  CallArguments call;
  Py_ssize_t count = args == nullptr ? 0 : PyTuple_Size(args);
  for (Py_ssize_t i = 0; i < count; ++i) call.positional.push_back(PyTuple_GetItem(args, i));
  if (kwargs != nullptr) {
    // position is PyDict_Next's cursor and must start at 0. Names and values come back as borrowed
    // references.
    Py_ssize_t position = 0;
    PyObject *name, *value;
    while (PyDict_Next(kwargs, &position, &name, &value)) call.keywords.emplace_back(name, value);
  }
  return call;
}

bool bind_arguments(std::string_view callable, std::span<const std::string_view> parameters,
                    std::size_t required, const CallArguments& call, std::span<PyObject*> bound) {
  // This is checked before any slot is written, so the copy below never runs past the end of
  // bound.
  if (call.positional.size() > parameters.size()) {
    return too_many_positional(callable, parameters.size(), required, call.positional.size());
  }
  // Slots start null, so a null after binding marks a parameter nobody supplied.
  std::fill(bound.begin(), bound.end(), nullptr);
  std::copy(call.positional.begin(), call.positional.end(), bound.begin());
  for (const auto& [name, value] : call.keywords) {
    if (!bind_keyword(callable, parameters, name, value, bound)) return false;
  }
  if (!report_missing(callable, parameters, required, bound)) return false;
  // Optional parameters left out become Py_None, a borrowed reference like every other slot, so
  // callers never see null.
  for (PyObject*& value : bound) {
    if (value == nullptr) value = Py_None;
  }
  return true;
}

void note_parameter(std::string_view parameter) {
  PyObject *type, *value, *traceback;
  // Fetching and normalizing first makes value a real exception instance on which add_note can be
  // called.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  // Normalizing does not attach the traceback to the instance, so it is set here to keep it with
  // the exception.
  if (traceback != nullptr) PyException_SetTraceback(value, traceback);
  std::string note = "while processing '" + std::string(parameter) + "'";
  PyObject* added = PyObject_CallMethod(value, "add_note", "s", note.c_str());
  // The note only helps the reader; if it cannot be attached, the original error still stands.
  if (added == nullptr) PyErr_Clear();
  Py_XDECREF(added);
  // PyErr_Restore takes over the three references as the current exception, so none of them is
  // released here.
  PyErr_Restore(type, value, traceback);
}

}  // namespace native
