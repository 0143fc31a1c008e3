#pragma once

#include <expected>
#include <string_view>

#include "rdf/jsonld/workspace.hpp"
#include "rdf/reader.hpp"

namespace rdf {

// Reads a JSON-LD 1.1 document into RDF (expansion, node map, RDF serialisation). Nothing is
// ever loaded: a remote context or @import fails with "loading remote context failed".
std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink);

// The same with contexts served by `loader`, for callers that hold the documents themselves.
std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink, jsonld::DocumentLoader loader);

}  // namespace rdf
