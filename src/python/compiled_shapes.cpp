#include "python/compiled_shapes.hpp"

#include <atomic>

#include "engine/graph/parse.hpp"
#include "python/call.hpp"
#include "python/once.hpp"
#include "python/target_data.hpp"

namespace native {

namespace {

// Compiling shapes is the validation engine's work, which is not built yet: the constructor reads
// the shapes graph, so bad input already fails as it will, and then refuses. The methods bind and
// convert their arguments as their final forms will.
const engine::Error kNotBuilt = engine::Error::unsupported("shapes compilation");

const Parameters<Text, Text, OptionalText, Flag, Flag, Namespaces> kConstructor{
    "CompiledShapes.__new__()",
    {"source", "rdf_format", "base", "advanced", "numeric_booleans", "namespaces"}};
const Parameters<TargetDataArgument, Texts> kTargetingIndex{"CompiledShapes.targeting_index()",
                                                            {"data", "skip"}};
const Parameters<Text, TargetDataArgument, Flag> kFocusNodes{"CompiledShapes.focus_nodes()",
                                                             {"node", "data", "advanced"}};
const Parameters<Text, Text, OptionalText, Flag, Count, Count, Flag, Flag, Flag, Flag, Texts, Texts,
                 Namespaces>
    kValidate{"CompiledShapes.validate()",
              {"source", "rdf_format", "base", "iterate_rules", "max_rule_iterations",
               "max_validation_depth", "include_data", "allow_infos", "allow_warnings",
               "abort_on_first", "focus_nodes", "use_shapes", "namespaces"}};
const Parameters<Text, Text, OptionalText, Flag, Count, Count, Texts, Texts> kExpand{
    "CompiledShapes.expand()",
    {"source", "rdf_format", "base", "iterate_rules", "max_rule_iterations", "max_validation_depth",
     "focus_nodes", "use_shapes"}};

std::atomic<PyObject*> type_object{nullptr};

// The store-snapshot flag does not apply to shapes: "oxigraph-nquads" reads them as N-Quads.
engine::Error read_then_refuse(Text source, RdfFormat format, OptionalText base) {
  auto shapes = engine::graph::parse(source, format.syntax, base);
  return shapes ? kNotBuilt : std::move(shapes.error());
}

PyObject* new_compiled_shapes(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return fenced([&] {
    return with_format(kConstructor, CallArguments::from_tuple(args, kwargs),
                       [](RdfFormat format, Text source, Text, OptionalText base, const auto&...) {
                         return raise_error(without_interpreter_lock(
                             [&] { return read_then_refuse(source, format, base); }));
                       });
  });
}

PyObject* shape_nodes(PyObject*, PyObject*) {
  return raise_error(kNotBuilt);
}

template <const auto& parameters>
PyObject* converted_then_refused(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  return fenced([&]() -> PyObject* {
    if (!arguments(parameters, CallArguments::from_vector(args, nargs, kwnames))) return nullptr;
    return raise_error(kNotBuilt);
  });
}

template <const auto& parameters>
PyObject* converted_with_format_then_refused(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
  return fenced([&] {
    return with_format(parameters, CallArguments::from_vector(args, nargs, kwnames),
                       [](const auto&...) { return raise_error(kNotBuilt); });
  });
}

PyMethodDef methods[] = {
    {"shape_nodes", shape_nodes, METH_NOARGS, "shape_nodes($self)\n--\n\n"},
    {"targeting_index", as_method(converted_then_refused<kTargetingIndex>), kVectorcall,
     "targeting_index($self, data, skip)\n--\n\n"},
    {"focus_nodes", as_method(converted_then_refused<kFocusNodes>), kVectorcall,
     "focus_nodes($self, node, data, advanced)\n--\n\n"},
    {"validate", as_method(converted_with_format_then_refused<kValidate>), kVectorcall,
     "validate($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
     "max_validation_depth, include_data, allow_infos, allow_warnings, abort_on_first, "
     "focus_nodes, use_shapes, namespaces)\n--\n\n"},
    {"expand", as_method(converted_with_format_then_refused<kExpand>), kVectorcall,
     "expand($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
     "max_validation_depth, focus_nodes, use_shapes)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_compiled_shapes)},
    {Py_tp_methods, methods},
    {Py_tp_doc, const_cast<char*>("CompiledShapes(source, rdf_format, base, advanced, "
                                  "numeric_booleans, namespaces)\n--\n\n")},
    {0, nullptr},
};

PyType_Spec spec = {
    "vexilo_brakka._native.CompiledShapes",        0,     0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots,
};

}  // namespace

PyObject* compiled_shapes_type() {
  return once(type_object, [] { return PyType_FromSpec(&spec); });
}

}  // namespace native
