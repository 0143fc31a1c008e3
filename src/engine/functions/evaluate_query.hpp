#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/error.hpp"
#include "engine/pattern/pattern.hpp"
#include "query/results.hpp"
#include "rdf/dataset.hpp"

namespace engine::functions {

// Runs a query text over the dataset with the SHACL functions that `functions_graph` declares
// (compiled with the namespaces) callable from it. The text is parsed without a base IRI or
// predeclared prefixes. Its searches draw on the allowance. Both datasets and the allowance must
// outlive the results, whatever the query form.
Result<query::QueryResults> evaluate_query(
    const rdf::Dataset& dataset, const rdf::Dataset& functions_graph, std::string_view text,
    std::span<const std::pair<std::string, std::string>> namespaces, MatchAllowance& matching);

}  // namespace engine::functions
