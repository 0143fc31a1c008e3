#pragma once

namespace rdf {

// The RDF syntaxes the readers know, in their fixed order.
enum class Syntax { N3, NQuads, NTriples, RdfXml, TriG, Turtle, JsonLd };

// Whether a syntax resolves relative IRIs against a base (the line-based ones do not).
constexpr bool uses_base(Syntax s) {
  return s != Syntax::NQuads && s != Syntax::NTriples;
}

}  // namespace rdf
