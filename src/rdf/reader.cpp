#include "rdf/reader.hpp"

namespace rdf {

std::expected<Prefixes, ParseError> read_rdf(std::string_view text, Syntax syntax,
                                             const ReaderOptions& options, QuadSink& sink) {
  return std::unexpected(ParseError{"no reader for this syntax yet"});
}

}  // namespace rdf
