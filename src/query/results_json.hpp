#pragma once

#include <expected>
#include <string>

#include "query/error.hpp"
#include "query/results.hpp"

namespace query {

// SPARQL 1.1 Query Results JSON, written compactly with the members of every object in byte
// order of their keys. Pulls every solution; the first evaluation error is returned instead.
std::expected<std::string, EvaluationError> write_results_json(Solutions& solutions);
std::string write_results_json(bool answer);

}  // namespace query
