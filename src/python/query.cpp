#include "engine/graph.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"

namespace native {

namespace {

const Parameters<Text, Text, Text> kParameters{"query()", {"source", "rdf_format", "query"}};

engine::Result<std::string> query_results(Text source, RdfFormat format, Text query_text) {
  auto data = parse_data(source, format, std::nullopt);
  if (!data) return engine::fail(std::move(data.error()));
  return engine::fail(engine::Error::unsupported("SPARQL queries"));
}

}  // namespace

PyObject* query(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(kParameters, CallArguments::from_vector(args, nargs, kwnames),
                       [](RdfFormat format, Text source, Text, Text query_text) {
                         return run_engine(
                             [&] { return query_results(source, format, query_text); },
                             [](const std::string& json) { return to_python(json); });
                       });
  });
}

}  // namespace native
