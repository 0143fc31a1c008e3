#include "rdf/jsonld_reader.hpp"

namespace rdf {

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink) {
  return std::unexpected(ParseError{"JSON-LD is not read yet"});
}

}  // namespace rdf
