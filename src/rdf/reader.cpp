#include "rdf/reader.hpp"

#include "rdf/ntriples_reader.hpp"

namespace rdf {

namespace {

std::expected<Prefixes, ParseError> without_prefixes(std::expected<void, ParseError> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  return Prefixes{};
}

}  // namespace

std::expected<Prefixes, ParseError> read_rdf(std::string_view text, Syntax syntax,
                                             const ReaderOptions& options, QuadSink& sink) {
  switch (syntax) {
    case Syntax::NTriples:
      return without_prefixes(read_ntriples(text, false, options, sink));
    case Syntax::NQuads:
      return without_prefixes(read_ntriples(text, true, options, sink));
    default:
      return std::unexpected(ParseError{"no reader for this syntax yet"});
  }
}

}  // namespace rdf
