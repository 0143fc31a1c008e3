/*
 * Compiles the SHACL functions of functions_graph anew on each call, then parses the text and runs
 * it as a native query with those functions callable. A compilation error is returned before the
 * text is even parsed.
 */
#include "engine/functions/evaluate_query.hpp"

#include "engine/functions/functions.hpp"
#include "engine/sparql/native_query.hpp"
#include "query/parser.hpp"
#include "rdf/try.hpp"

namespace engine::functions {

Result<query::QueryResults> evaluate_query(
    const rdf::Dataset& dataset, const rdf::Dataset& functions_graph, std::string_view text,
    std::span<const std::pair<std::string, std::string>> namespaces, MatchAllowance& matching) {
  auto compiled = VB_TRY(Functions::compile(functions_graph, namespaces));
  auto parsed = query::parse_query(text);
  if (!parsed) return fail(Error::invalid("SPARQL parse error: " + parsed.error().message));
  const NativeQuery prepared(std::move(*parsed));
  return prepared.prepare(compiled, dataset, matching).execute();
}

}  // namespace engine::functions
