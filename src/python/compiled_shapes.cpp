/*
 * Defines the Python class CompiledShapes. Its constructor parses a shapes text once and compiles
 * it, and the Python object then owns the compiled shapes as its payload. The methods read that
 * payload to validate data, expand rules, build a targeting index, or list a shape's focus nodes.
 * Each entry point runs inside fenced and binds its arguments against a Parameters table, through
 * with_format when a format name is among them. It then calls run_engine with two callbacks: one
 * does the C++ work and returns an engine::Result, and the other turns the value into Python
 * objects. Graph results come back as serialized text, and the type object is built from spec on
 * first request and cached in type_object.
 */
#include "python/compiled_shapes.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/options.hpp"
#include "engine/execute/rule_expansion.hpp"
#include "engine/execute/target_questions.hpp"
#include "engine/execute/validation_run.hpp"
#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "engine/graph/term_order.hpp"
#include "python/call.hpp"
#include "python/once.hpp"
#include "python/payload_object.hpp"
#include "python/target_data.hpp"
#include "rdf/iri.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

// Predicate of the graph built by targeting_graph: each triple has a shape as subject and a node
// that shape targets as object.
constexpr std::string_view kTargetPredicate = "urn:vexilo-brakka:target";
// focus_graph writes one triple per focus node with this fixed subject and kFocusPredicate, so a
// flat list of terms travels as a graph.
constexpr std::string_view kInspectionNode = "urn:vexilo-brakka:inspection";
constexpr std::string_view kFocusPredicate = "urn:vexilo-brakka:focus";

// with_format hands the converted values to the body in this order and reads index 1 as the format
// name, so rdf_format must stay second here and in every table that uses with_format.
const Parameters<Text, Text, OptionalText, Flag, Flag, Namespaces> kConstructor{
    "CompiledShapes.__new__()",
    {"source", "rdf_format", "base", "advanced", "numeric_booleans", "namespaces"}};
const Parameters<TargetDataArgument, Texts> kTargetingIndex{"CompiledShapes.targeting_index()",
                                                            {"data", "skip"}};
const Parameters<Text, TargetDataArgument, Flag> kFocusNodes{"CompiledShapes.focus_nodes()",
                                                             {"node", "data", "advanced"}};
// The lambda in validate lists these thirteen types in this same order, after the mapped format; a
// change here must be made there too.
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

// Null until compiled_shapes_type first builds the type.
std::atomic<PyObject*> type_object{nullptr};

// The store-snapshot flag does not apply to shapes: "oxigraph-nquads" reads them as N-Quads.
engine::Result<engine::CompiledShapes> compile(Text source, RdfFormat format, OptionalText base,
                                               Flag advanced, Flag numeric_booleans,
                                               Namespaces namespaces) {
  // A parse error returns early through VB_TRY, before any compilation starts.
  auto shapes = VB_TRY(engine::graph::parse(source, format.syntax, base));
  return engine::CompiledShapes::compile_with_namespaces(
      std::move(shapes), advanced.value, numeric_booleans.value, std::move(namespaces));
}

// Serves as tp_new. The type passed in is the one the payload object is allocated as.
PyObject* new_compiled_shapes(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fenced([&] {
    return with_format(
        kConstructor, CallArguments::from_tuple(args, kwargs),
        [&](RdfFormat format, Text source, Text, OptionalText base, Flag advanced,
            Flag numeric_booleans, const Namespaces& namespaces) {
          return run_engine(
              [&] { return compile(source, format, base, advanced, numeric_booleans, namespaces); },
              [&](engine::CompiledShapes& compiled) {
                // The compiled shapes move to the heap, and the Python object owns them until
                // dealloc_payload runs.
                return wrap_payload(type,
                                    std::make_unique<engine::CompiledShapes>(std::move(compiled)));
              });
        });
  });
}

// Reads only what compilation fixed, so it keeps the interpreter lock.
PyObject* shape_nodes(PyObject* self, PyObject*) {
  // Each shape node is returned as N-Triples text, in the order shapes() yields them. This is the
  // same text that targeting_graph matches its skip list against.
  return fenced([&]() -> PyObject* {
    std::vector<std::string> texts;
    for (const engine::Shape& shape : payload_of<engine::CompiledShapes>(self).shapes()) {
      texts.push_back(rdf::to_ntriples(shape.node));
    }
    return to_python(texts);
  });
}

// The payload is fixed at construction, so each method reads it by reference without copying.
const engine::CompiledShapes& compiled_of(PyObject* self) {
  return payload_of<engine::CompiledShapes>(self);
}

// Texts naming focus nodes or shapes, each parsed as an absolute IRI.
engine::Result<std::vector<rdf::Term>> iri_terms(const Texts& texts) {
  std::vector<rdf::Term> terms;
  terms.reserve(texts.size());
  for (const std::string& text : texts) {
    // parse_iri only checks the text, and the term is then built from the original text. A
    // rejected text becomes an Invalid error, which raise_error maps to ValueError.
    if (auto parsed = rdf::parse_iri(text); !parsed) {
      return std::unexpected(engine::Error::invalid(parsed.error()));
    }
    terms.push_back(rdf::Term::iri(text));
  }
  return terms;
}

// The parsed data and the options of a validation or expansion, the data syntax checked first.
struct Run {
  rdf::Dataset data;
  engine::Options options;
};

// The data is parsed first, so a syntax error in the data is reported before any bad focus node or
// shape IRI.
engine::Result<Run> prepare_run(Text source, RdfFormat format, OptionalText base,
                                const Texts& focus_nodes, const Texts& use_shapes) {
  auto data = VB_TRY(parse_data(source, format, base));
  auto focus = VB_TRY(iri_terms(focus_nodes));
  auto shapes = VB_TRY(iri_terms(use_shapes));
  // Only focus_nodes and use_shapes are set here; each caller fills in the rest of the options.
  Run run{std::move(data), {}};
  run.options.focus_nodes = std::move(focus);
  run.options.use_shapes = std::move(shapes);
  return run;
}

// Plain C++ results of a validation run, gathered while the work runs and converted to Python only
// afterwards.
struct Validated {
  bool conforms;
  std::string report;
  std::string text;
  std::optional<std::string> data;
  std::vector<std::string> warnings;
};

PyObject* validate(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(
        kValidate, CallArguments::from_vector(args, nargs, kwnames),
        [&](RdfFormat format, Text source, Text, OptionalText base, Flag iterate_rules,
            Count max_rule_iterations, Count max_validation_depth, Flag include_data,
            Flag allow_infos, Flag allow_warnings, Flag abort_on_first, const Texts& focus_nodes,
            const Texts& use_shapes, const Namespaces& namespaces) {
          const engine::CompiledShapes& compiled = compiled_of(self);
          // The work uses only argument views, copied sequences and the compiled shapes, never a
          // Python object.
          const auto work = [&]() -> engine::Result<Validated> {
            auto run = VB_TRY(prepare_run(source, format, base, focus_nodes, use_shapes));
            engine::Options& options = run.options;
            // The namespaces are copied into the options; the converted vector belongs to the
            // argument binding.
            options.namespaces = namespaces;
            options.max_rule_iterations = max_rule_iterations.value;
            options.max_validation_depth = max_validation_depth.value;
            options.iterate_rules = iterate_rules.value;
            options.allow_infos = allow_infos.value;
            options.allow_warnings = allow_warnings.value;
            options.abort_on_first = abort_on_first.value;
            // A fresh allowance is made for each call, so nothing from an earlier call carries
            // over.
            engine::MatchAllowance matching;
            auto outcome = VB_TRY(engine::execute::validate(compiled, run.data, options, matching));
            auto report = VB_TRY(engine::graph::serialize(outcome.report));
            std::optional<std::string> data;
            // The data is serialized after validate has run, so the text holds run.data as
            // validate left it.
            if (include_data.value) {
              auto serialized = VB_TRY(engine::graph::serialize(run.data));
              data = std::move(serialized);
            }
            return Validated{outcome.conforms, std::move(report), std::move(outcome.text),
                             std::move(data), std::move(outcome.warnings)};
          };
          // Returns the tuple (conforms, report, text, data or None, warnings). tuple_of stops at
          // the first maker that fails and releases the parts already made.
          return run_engine(work, [](Validated& validated) {
            return tuple_of(
                [&] { return PyBool_FromLong(validated.conforms); },
                [&] { return to_python(validated.report); },
                [&] { return to_python(validated.text); },
                [&] { return validated.data ? to_python(*validated.data) : Py_NewRef(Py_None); },
                [&] { return to_python(validated.warnings); });
          });
        });
  });
}

struct Expanded {
  std::string data;
  std::vector<std::string> messages;
};

PyObject* expand(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(
        kExpand, CallArguments::from_vector(args, nargs, kwnames),
        [&](RdfFormat format, Text source, Text, OptionalText base, Flag iterate_rules,
            Count max_rule_iterations, Count max_validation_depth, const Texts& focus_nodes,
            const Texts& use_shapes) {
          const engine::CompiledShapes& compiled = compiled_of(self);
          // Unlike validate, only the rule-iteration limits are set here; namespaces and the
          // severity flags keep their default values.
          const auto work = [&]() -> engine::Result<Expanded> {
            auto run = VB_TRY(prepare_run(source, format, base, focus_nodes, use_shapes));
            engine::Options& options = run.options;
            options.max_rule_iterations = max_rule_iterations.value;
            options.max_validation_depth = max_validation_depth.value;
            options.iterate_rules = iterate_rules.value;
            engine::MatchAllowance matching;
            auto messages =
                VB_TRY(engine::execute::expand_rules(compiled, run.data, options, matching));
            // The data is serialized after expand_rules, so the returned text is the data as
            // expansion left it.
            auto data = VB_TRY(engine::graph::serialize(run.data));
            return Expanded{std::move(data), std::move(messages)};
          };
          // Returns the tuple (data text, list of messages).
          return run_engine(work, [](Expanded& expanded) {
            return tuple_of([&] { return to_python(expanded.data); },
                            [&] { return to_python(expanded.messages); });
          });
        });
  });
}

engine::Result<std::string> targeting_graph(const engine::CompiledShapes& compiled,
                                            const rdf::Dataset& data, const Texts& skip) {
  // Skip entries are compared with the N-Triples text of each shape node, as shape_nodes returns
  // it, so an IRI shape must be written in angle brackets. An entry that names no shape is
  // ignored.
  const rdf::HashSet<std::string> skip_texts(skip.begin(), skip.end());
  rdf::HashSet<rdf::Term> skipped;
  for (const engine::Shape& shape : compiled.shapes()) {
    if (skip_texts.contains(rdf::to_ntriples(shape.node))) skipped.insert(shape.node);
  }
  engine::MatchAllowance matching;
  auto index = VB_TRY(engine::execute::targeting_index(compiled, data, skipped, matching));
  // The index is a hash map, randomly seeded; its nodes go in by their text, so that the same
  // input gives the same text in every call.
  std::vector<const engine::execute::TargetingIndex::value_type*> entries;
  // The entries point into index, which stays alive and unchanged until the graph is built.
  entries.reserve(index.size());
  for (const auto& entry : index) entries.push_back(&entry);
  std::ranges::sort(entries, engine::text_less,
                    [](const auto* entry) { return rdf::TermView(entry->first); });
  rdf::Dataset graph;
  const rdf::TermView predicate = rdf::TermView::iri(kTargetPredicate);
  for (const auto* entry : entries) {
    const auto& [node, shapes] = *entry;
    for (const rdf::Term& shape : shapes) {
      // A literal shape fails the whole call with Invalid; no partial graph is returned.
      if (shape.is_literal()) {
        return std::unexpected(
            engine::Error::invalid("Shape identifier must be an IRI or blank node"));
      }
      // Each triple goes in the default graph.
      graph.insert(rdf::QuadView{shape, predicate, node, std::nullopt});
    }
  }
  return engine::graph::serialize(graph);
}

PyObject* targeting_index(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  return fenced([&]() -> PyObject* {
    // No format parameter here: the data arrives already parsed as a TargetDataArgument, so
    // arguments is called directly instead of with_format.
    auto values = arguments(kTargetingIndex, CallArguments::from_vector(args, nargs, kwnames));
    if (!values) return nullptr;
    const auto& [data, skip] = *values;
    return run_engine([&] { return targeting_graph(compiled_of(self), *data.dataset, skip); },
                      [](std::string& nquads) { return to_python(nquads); });
  });
}

engine::Result<std::string> focus_graph(const engine::CompiledShapes& compiled, Text node,
                                        const rdf::Dataset& data, bool advanced) {
  engine::MatchAllowance matching;
  // The node text goes to the engine as given; only the engine interprets it.
  auto focus = VB_TRY(engine::execute::shape_focus_nodes(compiled, node, data, advanced, matching));
  rdf::Dataset graph;
  const rdf::TermView subject = rdf::TermView::iri(kInspectionNode);
  const rdf::TermView predicate = rdf::TermView::iri(kFocusPredicate);
  for (const rdf::Term& term : focus) {
    graph.insert(rdf::QuadView{subject, predicate, term, std::nullopt});
  }
  return engine::graph::serialize(graph);
}

PyObject* focus_nodes(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&]() -> PyObject* {
    auto values = arguments(kFocusNodes, CallArguments::from_vector(args, nargs, kwnames));
    if (!values) return nullptr;
    const auto& [node, data, advanced] = *values;
    return run_engine(
        [&] { return focus_graph(compiled_of(self), node, *data.dataset, advanced.value); },
        [](std::string& nquads) { return to_python(nquads); });
  });
}

// The vectorcall entries go through as_method because their signature is not PyCFunction's. Each
// docstring starts with a "($self, ...)\n--\n\n" signature line, which the interpreter reads as
// the text signature. The null entry ends the table.
PyMethodDef methods[] = {
    {"shape_nodes", shape_nodes, METH_NOARGS, "shape_nodes($self)\n--\n\n"},
    {"targeting_index", as_method(targeting_index), kVectorcall,
     "targeting_index($self, data, skip)\n--\n\n"},
    {"focus_nodes", as_method(focus_nodes), kVectorcall,
     "focus_nodes($self, node, data, advanced)\n--\n\n"},
    {"validate", as_method(validate), kVectorcall,
     "validate($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
     "max_validation_depth, include_data, allow_infos, allow_warnings, abort_on_first, "
     "focus_nodes, use_shapes, namespaces)\n--\n\n"},
    {"expand", as_method(expand), kVectorcall,
     "expand($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
     "max_validation_depth, focus_nodes, use_shapes)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// The constructor and the payload's release are wired in here; the docstring gives the
// constructor's text signature.
PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(new_compiled_shapes)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_payload<engine::CompiledShapes>)},
    {Py_tp_methods, methods},
    {Py_tp_doc, const_cast<char*>("CompiledShapes(source, rdf_format, base, advanced, "
                                  "numeric_booleans, namespaces)\n--\n\n")},
    {0, nullptr},
};

// The instance size is the payload object's. The flags omit Py_TPFLAGS_BASETYPE, so Python code
// cannot subclass the type, and the immutable flag stops attribute assignment on it.
PyType_Spec spec = {
    "vexilo_brakka._native.CompiledShapes",
    sizeof(PayloadObject<engine::CompiledShapes>),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    slots,
};

}  // namespace

PyObject* compiled_shapes_type() {
  // The type is built from spec through once and stored in type_object.
  return once(type_object, [] { return PyType_FromSpec(&spec); });
}

}  // namespace native
