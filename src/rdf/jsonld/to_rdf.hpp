#pragma once

#include "rdf/jsonld/context.hpp"
#include "rdf/reader.hpp"

namespace rdf::jsonld {

// Builds the node map of an expanded document and hands its RDF to the sink. Blank nodes keep
// the document's identifiers (without "_:"); nodes without one get fresh labels unused by the
// document. Statements that are not RDF (relative IRIs, blank-node predicates, malformed
// language tags) are dropped, as JSON-LD prescribes.
Status to_rdf(Value expanded, const ReaderOptions& options, QuadSink& sink);

}  // namespace rdf::jsonld
