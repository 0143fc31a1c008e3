#pragma once

#include <string>

#include "query/algebra.hpp"

// S-expressions of the algebra, for tests and debugging. Patterns print one node per line,
// children indented by two spaces; expressions, paths and patterns inside EXISTS print on one
// line. Example: (project (?s) (filter (> ?o 1) (bgp (?s <http://ex/p> ?o)))).
namespace query {

std::string to_sse(const Query& query);
std::string to_sse(const GraphPattern& pattern);
std::string to_sse(const Expression& expression);
std::string to_sse(const PropertyPath& path);

}  // namespace query
