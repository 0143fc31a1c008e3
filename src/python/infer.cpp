/*
 * Implements infer(): it parses data in the given format and runs inference by the given mode over
 * it. When a destination IRI is given, the results go into that graph. The data is then serialized
 * and returned as text, and the destination is checked under the interpreter lock before any
 * engine work starts.
 */
#include <string>

#include "engine/graph/serialize.hpp"
#include "engine/inference.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"
#include "rdf/iri.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

const Parameters<Text, Text, Text, OptionalText> kParameters{
    "infer()", {"source", "rdf_format", "mode", "destination"}, 3};

engine::Result<std::string> inferred(Text source, RdfFormat format, Text mode,
                                     OptionalText destination) {
  // No base is passed, so relative IRIs in the data are not resolved against one.
  auto data = VB_TRY(parse_data(source, format, std::nullopt));
  // Inference changes data in place; only the error matters here, and it returns early through
  // VB_TRY.
  VB_TRY(destination ? engine::inference::expand_into(data, mode, rdf::TermView::iri(*destination))
                     : engine::inference::expand(data, mode));
  return engine::graph::serialize(data);
}

}  // namespace

PyObject* infer(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return fenced([&] {
    return with_format(
        kParameters, CallArguments::from_vector(args, nargs, kwnames),
        [](RdfFormat format, Text source, Text, Text mode, OptionalText destination) -> PyObject* {
          // A bad destination is the caller's mistake, reported before any data is read.
          if (destination) {
            // A destination that parse_iri rejects raises ValueError with the parser's message,
            // and no data is parsed.
            if (auto iri = rdf::parse_iri(*destination); !iri) {
              return raise_message(PyExc_ValueError, iri.error());
            }
          }
          return run_engine([&] { return inferred(source, format, mode, destination); },
                            nquads_to_python);
        });
  });
}

}  // namespace native
