#pragma once

#include <expected>
#include <string_view>

#include "rdf/reader.hpp"

namespace rdf {

// Reads a JSON-LD 1.1 document into RDF (expansion, node map, RDF serialisation). Nothing is
// ever loaded: a remote context or @import fails with "loading remote context failed".
std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink);

}  // namespace rdf
