/*
 * Sends a document to the reader for its syntax, and every path returns the prefixes that reader
 * reports. The line-based readers report none, so `without_prefixes` turns their success into an
 * empty prefix list. Turtle, TriG and N3 share one parser that is told its dialect.
 */
#include "rdf/reader.hpp"

#include "rdf/jsonld_reader.hpp"
#include "rdf/ntriples_reader.hpp"
#include "rdf/rdfxml_reader.hpp"
#include "rdf/try.hpp"
#include "rdf/turtle_parser.hpp"

#include <utility>

namespace rdf {

namespace {

std::expected<Prefixes, ParseError> without_prefixes(std::expected<void, ParseError> read) {
  VB_TRY(read);
  // Reached only when the read succeeded: line-based syntaxes declare no prefixes, so the list is
  // empty.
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
    case Syntax::Turtle:
      // The dialect decides which grammar extensions the shared parser accepts.
      return read_turtle(text, TurtleDialect::Turtle, options, sink);
    case Syntax::TriG:
      return read_turtle(text, TurtleDialect::TriG, options, sink);
    case Syntax::N3:
      return read_turtle(text, TurtleDialect::N3, options, sink);
    case Syntax::RdfXml:
      return read_rdfxml(text, options, sink);
    case Syntax::JsonLd:
      return read_jsonld(text, options, sink);
  }
  // Every syntax has a reader; a new enumerator without one is caught by -Wswitch.
  std::unreachable();
}

}  // namespace rdf
