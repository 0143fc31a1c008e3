#pragma once

#include <expected>
#include <string_view>

#include "rdf/reader.hpp"

namespace rdf {

// Reads an RDF/XML document. Entities declared in the document are expanded within expat's
// amplification limits; external entities are never loaded.
std::expected<Prefixes, ParseError> read_rdfxml(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink);

}  // namespace rdf
