#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "python/conversions.hpp"

namespace native {

// The arguments of one call as the interpreter handed them over (borrowed references).
struct CallArguments {
  std::vector<PyObject*> positional;
  std::vector<std::pair<PyObject*, PyObject*>> keywords;  // (name, value)

  // The vectorcall form: positional values, then the keyword values named by kwnames.
  static CallArguments from_vector(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
  // The classic form of constructors: a tuple and an optional dict.
  static CallArguments from_tuple(PyObject* args, PyObject* kwargs);
};

// Matches the arguments to the parameters by position or keyword. Every parameter may be given
// either way; the first `required` must be given, later ones left out are None. On failure raises
// TypeError with the texts Python users know and returns false.
bool bind_arguments(std::string_view callable, std::span<const std::string_view> parameters,
                    std::size_t required, const CallArguments& call, std::span<PyObject*> bound);

// Attaches "while processing '{parameter}'" to the exception being raised, as add_note would.
void note_parameter(std::string_view parameter);

// The parameter list of one function or method, with the C++ type each argument converts to;
// `callable` is the name messages use, such as "parse_rdf()" or "CompiledShapes.validate()".
template <typename... Values>
struct Parameters {
  std::string_view callable;
  std::array<std::string_view, sizeof...(Values)> names;
  std::size_t required = sizeof...(Values);
};

// Binds, then converts in parameter order; the first failing conversion raises with the note
// naming its parameter and leaves the later arguments unread. Each Value type has an overload
// `bool convert(PyObject*, Value&)` that raises and returns false on failure.
template <typename... Values>
std::optional<std::tuple<Values...>> arguments(const Parameters<Values...>& parameters,
                                               const CallArguments& call) {
  std::array<PyObject*, sizeof...(Values)> bound{};
  if (!bind_arguments(parameters.callable, parameters.names, parameters.required, call, bound)) {
    return std::nullopt;
  }
  std::tuple<Values...> values;
  auto convert_one = [&](auto index) {
    if (convert(bound[index], std::get<index>(values))) return true;
    note_parameter(parameters.names[index]);
    return false;
  };
  bool converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (convert_one(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::index_sequence_for<Values...>{});
  if (!converted) return std::nullopt;
  return values;
}

}  // namespace native
