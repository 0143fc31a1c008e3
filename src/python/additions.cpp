#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "engine/graph/union_view.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

const Parameters<Text, Text, Text> kParameters{"additions()", {"before", "rdf_format", "after"}};

// The quads of `after` that `before` lacks. `after` is always N-Quads, never a snapshot, so a
// simple string literal there does not match the explicit form a snapshot `before` holds.
engine::Result<std::string> added_quads(Text before, RdfFormat format, Text after) {
  auto old_data = VB_TRY(parse_data(before, format, std::nullopt));
  auto new_data = VB_TRY(engine::graph::parse_dataset(after, rdf::Syntax::NQuads, std::nullopt));
  rdf::Dataset added;
  engine::graph::commit_additions(added, old_data, new_data);
  return engine::graph::serialize(added);
}

}  // namespace

PyObject* additions(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(kParameters, CallArguments::from_vector(args, nargs, kwnames),
                       [](RdfFormat format, Text before, Text, Text after) {
                         return run_engine([&] { return added_quads(before, format, after); },
                                           nquads_to_python);
                       });
  });
}

}  // namespace native
