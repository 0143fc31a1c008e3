#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/reader.hpp"
#include "rdf/syntax.hpp"

namespace engine::graph {

// The reader settings every parse shares. A base is checked as an absolute IRI only for the
// syntaxes that resolve against one and ignored unchecked for the others; a bad one fails with
// the IRI parser's own message.
std::expected<rdf::ReaderOptions, std::string> reader_options(rdf::Syntax syntax,
                                                              std::optional<std::string_view> base,
                                                              bool keep_named_graphs);

// Reads RDF text into a new dataset. A base IRI is checked and used only by the syntaxes that
// take one. With keep_named_graphs false, a quad outside the default graph is a parse error;
// with snapshot true every quad goes through store_quad.
Result<rdf::Dataset> parse_with_graphs(std::string_view source, rdf::Syntax syntax,
                                       std::optional<std::string_view> base, bool keep_named_graphs,
                                       bool snapshot);
// Named graphs refused, no snapshot rewrite (shapes graphs, ontologies).
Result<rdf::Dataset> parse(std::string_view source, rdf::Syntax syntax,
                           std::optional<std::string_view> base);
// Named graphs kept, no snapshot rewrite (data graphs).
Result<rdf::Dataset> parse_dataset(std::string_view source, rdf::Syntax syntax,
                                   std::optional<std::string_view> base);
// N-Quads dumped by an outside store: named graphs kept, snapshot rewrite on.
Result<rdf::Dataset> parse_store_snapshot(std::string_view source);

// The snapshot literal rule: a simple string literal object becomes the explicit xsd:string form.
rdf::QuadView store_quad(const rdf::QuadView& quad);

}  // namespace engine::graph
