#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::graph {

// The blank nodes of the shapes document as they stand among the terms of the data. Separate
// documents have separate blank nodes, whatever their labels: a shapes-graph blank node that meets
// the data (an sh:hasValue or sh:in member, an sh:targetNode, a value bound into a SPARQL query,
// a node of the shapes graph that SPARQL reads beside the data) stands there as a blank node of
// its own, which no data node equals. One object serves one call (a validation with its rules, an
// expansion, a target question) on one thread, so that each shapes-graph blank node is one and
// the same data-side node throughout the call.
//
// These nodes reach the caller (focus nodes, sh:focusNode, sh:value), so their labels follow from
// the input alone and the same input gets the same labels in every call and every process. A
// shapes-graph node is known by its position among the shapes graph's terms (the order in which
// the document first names them, unlike its label, which a reader may have made up at random) and
// labelled "s{position}"; when the data or the shapes graph already uses that label, the first of
// "s{position}n1", "s{position}n2", ... that neither uses. The node that names the shapes graph
// is "sg" or "sgn{k}" in the same way. No two of these labels are equal, and the labels other
// makers give fresh blank nodes (the dataset's and the query engine's) begin with another letter.
// Each label tried and found taken is a label of the data or of the shapes graph, and none is
// tried twice, so all labels of a call together cost at most one look-up per taken label besides
// their own.
class ShapesBlankNodes {
 public:
  // `shapes_graph` is the graph whose blank nodes these are; it outlives this object.
  explicit ShapesBlankNodes(const rdf::Dataset& shapes_graph);

  // The data-side term of a shapes-graph term: an IRI or a literal is itself; a blank node gets,
  // on first request, a label that no term of `data` or of the shapes graph uses.
  rdf::Term in_data(rdf::TermView term, const rdf::Dataset& data);
  // The id of the data-side term in `data`, interned there.
  rdf::TermId intern(rdf::TermView term, rdf::Dataset& data);

  // The blank node that names the shapes graph where SPARQL reads it beside the data; unused by
  // `data` and the shapes graph, and the same throughout the call.
  rdf::Term graph_name(const rdf::Dataset& data);

 private:
  rdf::Term unused_label(std::string_view stem, const rdf::Dataset& data) const;

  const rdf::Dataset& shapes_graph_;
  rdf::HashMap<std::string, rdf::Term> labels_;  // shapes-graph label -> data-side node
  std::optional<rdf::Term> graph_name_;
  // Positions given to blank nodes that are not terms of the shapes graph, past every term id.
  std::uint64_t next_unlisted_ = std::uint64_t{1} << 32;
};

}  // namespace engine::graph
