#pragma once

#include <expected>
#include <string_view>

#include "rdf/reader.hpp"

namespace rdf {

// Reads N-Triples, or N-Quads when quads is true. Every IRI must be absolute; no base applies.
std::expected<void, ParseError> read_ntriples(std::string_view text, bool quads,
                                              const ReaderOptions& options, QuadSink& sink);

}  // namespace rdf
