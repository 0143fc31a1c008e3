/*
 * Implements inoculate(): it parses data in the given format and parses an ontology text as
 * N-Triples. engine::ontology::inoculate then applies the ontology's declarations to the data in
 * place, and the changed data is serialized and returned.
 */
#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "engine/ontology.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

const Parameters<Text, Text, Text> kParameters{"inoculate()", {"source", "rdf_format", "ontology"}};

// The ontology is always N-Triples, whatever format the data has.
engine::Result<std::string> inoculated(Text source, RdfFormat format, Text ontology) {
  auto data = VB_TRY(parse_data(source, format, std::nullopt));
  // Parsed as N-Triples without a base, whatever rdf_format says.
  auto declarations = VB_TRY(engine::graph::parse(ontology, rdf::Syntax::NTriples, std::nullopt));
  // No result is checked here, so the only failures this call can report come from parsing or
  // serialization.
  engine::ontology::inoculate(data, declarations);
  return engine::graph::serialize(data);
}

}  // namespace

PyObject* inoculate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(kParameters, CallArguments::from_vector(args, nargs, kwnames),
                       [](RdfFormat format, Text source, Text, Text ontology) {
                         return run_engine([&] { return inoculated(source, format, ontology); },
                                           nquads_to_python);
                       });
  });
}

}  // namespace native
