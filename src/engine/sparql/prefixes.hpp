#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine::sparql {

// The PREFIX lines put in front of a query text taken from the shapes graph: the declarations of
// the sh:prefixes resources (and the resources they import) merged with the caller's
// (prefix, namespace) pairs, one "PREFIX p: <namespace>\n" line per prefix in byte order.
// Declarations of the shapes graph win over the caller's pairs; two declarations of one prefix
// with different namespaces are an error.
Result<std::string> prefixes(const rdf::Dataset& graph, std::vector<rdf::Term> resources,
                             std::span<const std::pair<std::string, std::string>> namespaces);

}  // namespace engine::sparql
