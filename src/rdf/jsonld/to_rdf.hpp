#pragma once

#include "rdf/jsonld/node_map.hpp"
#include "rdf/reader.hpp"

namespace rdf::jsonld {

// Hands the RDF of a node map to the sink in node-map order: graphs by name, nodes by identifier,
// properties by IRI, values in the order they came, each once. Blank nodes keep the document's
// identifiers (without "_:"); nodes without one, and identifiers N-Triples cannot write, get fresh
// labels that the document does not use. Statements that are not RDF (relative IRIs, blank-node
// predicates, malformed language tags) are dropped, as JSON-LD prescribes.
Status write_rdf(NodeMap& map, Workspace& workspace, const ReaderOptions& options, QuadSink& sink);

}  // namespace rdf::jsonld
