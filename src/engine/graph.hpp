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

// A copy of the dataset whose default graph also holds every triple of every named graph.
rdf::Dataset with_union(const rdf::Dataset& dataset);
// The same union built in place, for callers that own the dataset and need no copy.
void add_union(rdf::Dataset& dataset);

// Inserts into target every quad of after that before does not contain, in after's order.
void commit_additions(rdf::Dataset& target, const rdf::Dataset& before, const rdf::Dataset& after);

// Every quad as one N-Quads line; the line order is the dataset's iteration order.
Result<std::string> serialize(const rdf::Dataset& dataset);
// Output that must reach Python as str is checked once more, since a reader may build text
// from escapes; fails with Runtime and the offset of the first bad byte.
Result<void> check_utf8(std::string_view text);

}  // namespace engine::graph
