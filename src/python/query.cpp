/*
 * Implements query, which evaluates SPARQL text over parsed RDF data and returns the results as
 * JSON text. The data is parsed, each named graph's triples are added to its default graph, and
 * evaluate_query runs against it. results_json accepts a boolean answer or a set of solutions; any
 * other result becomes an invalid-input error. run_engine receives both the engine computation and
 * the conversion of the JSON string into a Python object.
 */
#include <variant>

#include "engine/functions/evaluate_query.hpp"
#include "engine/graph/serialize.hpp"
#include "engine/graph/union_view.hpp"
#include "python/call.hpp"
#include "python/functions.hpp"
#include "query/results_json.hpp"
#include "rdf/try.hpp"

namespace native {

namespace {

const Parameters<Text, Text, Text> kParameters{"query()", {"source", "rdf_format", "query"}};

engine::Result<std::string> results_json(query::QueryResults& results) {
  // An ASK answer is written directly and needs no UTF-8 check.
  if (const bool* answer = std::get_if<bool>(&results)) return query::write_results_json(*answer);
  auto* solutions = std::get_if<query::Solutions>(&results);
  if (!solutions) return engine::fail(engine::Error::invalid("SELECT or ASK query required"));
  auto json = query::write_results_json(*solutions);
  // The writer's failure is wrapped as a query error, not an invalid-input one.
  if (!json) return engine::fail(engine::Error::query(std::move(json.error())));
  VB_TRY(engine::graph::check_utf8(*json));
  return std::move(*json);
}

// The data is both what the query reads, with every named graph's triples also in its default
// graph, and where the SHACL functions the query may call are declared.
engine::Result<std::string> query_results(Text source, RdfFormat format, Text query_text) {
  // No base IRI is given, so relative IRIs in the data are not resolved against one.
  auto data = VB_TRY(parse_data(source, format, std::nullopt));
  engine::graph::add_union(data);
  engine::MatchAllowance matching;
  // The same dataset is passed both as the data to read and as the place where callable SHACL
  // functions are declared. A fresh MatchAllowance is used for each call.
  auto results = VB_TRY(engine::functions::evaluate_query(data, data, query_text, {}, matching));
  return results_json(results);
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
