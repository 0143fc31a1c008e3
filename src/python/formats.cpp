/*
 * Maps a caller's format name to a syntax and a store-snapshot flag, and parses data text
 * accordingly. A store snapshot goes to its own parser; every other format goes to the dataset
 * parser with a base.
 */
#include "python/formats.hpp"

#include <string>
#include <utility>

#include "engine/graph/parse.hpp"
#include "python/errors.hpp"

namespace native {

namespace {

using rdf::Syntax;

// Several aliases map to the same syntax, for example "nt" and "ntriples". Only the last entry
// sets store_snapshot.
constexpr std::pair<std::string_view, RdfFormat> kFormats[] = {
    {"n3", {Syntax::N3}},
    {"nq", {Syntax::NQuads}},
    {"nquads", {Syntax::NQuads}},
    {"nt", {Syntax::NTriples}},
    {"ntriples", {Syntax::NTriples}},
    {"xml", {Syntax::RdfXml}},
    {"rdfxml", {Syntax::RdfXml}},
    {"trig", {Syntax::TriG}},
    {"ttl", {Syntax::Turtle}},
    {"turtle", {Syntax::Turtle}},
    {"jsonld", {Syntax::JsonLd}},
    {"json-ld", {Syntax::JsonLd}},
    {"oxigraph-nquads", {Syntax::NQuads, true}},
};

}  // namespace

std::optional<RdfFormat> rdf_format(std::string_view name) {
  for (const auto& [known, format] : kFormats) {
    // The match is exact and case-sensitive, so "Turtle" is rejected while "turtle" is accepted.
    if (known == name) return format;
  }
  raise_message(PyExc_NotImplementedError, "Unsupported RDF format: " + std::string(name));
  return std::nullopt;
}

engine::Result<rdf::Dataset> parse_data(std::string_view source, RdfFormat format,
                                        std::optional<std::string_view> base) {
  if (format.store_snapshot) return engine::graph::parse_store_snapshot(source);
  return engine::graph::parse_dataset(source, format.syntax, base);
}

}  // namespace native
