#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/syntax.hpp"

namespace engine::graph {

// Reads RDF text into a new dataset. A base IRI is checked and used only by the syntaxes that
// take one. With keep_named_graphs false, a quad outside the default graph is a parse error;
// with snapshot true every quad goes through store_quad.
Result<rdf::Dataset> parse_with_graphs(std::string_view source, rdf::Syntax syntax,
                                       std::optional<std::string_view> base,
                                       bool keep_named_graphs, bool snapshot);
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

// Inserts into target every quad of after that before does not contain, in after's order.
void commit_additions(rdf::Dataset& target, const rdf::Dataset& before, const rdf::Dataset& after);

// Every quad as one N-Quads line; the line order is the dataset's iteration order.
Result<std::string> serialize(const rdf::Dataset& dataset);

}  // namespace engine::graph
