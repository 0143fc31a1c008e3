#pragma once

#include <cstdint>
#include <string>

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
class ShapesBlankNodes {
 public:
  ShapesBlankNodes();

  // The data-side term of a shapes-graph term: an IRI or a literal is itself; a blank node gets,
  // on first request, a label that no term of `data` uses.
  rdf::Term in_data(rdf::TermView term, const rdf::Dataset& data);
  // The id of the data-side term in `data`, interned there.
  rdf::TermId intern(rdf::TermView term, rdf::Dataset& data);

 private:
  rdf::HashMap<std::string, rdf::Term> labels_;  // shapes-graph label -> data-side node
  std::uint64_t prefix_;
  std::uint64_t counter_ = 0;
};

}  // namespace engine::graph
