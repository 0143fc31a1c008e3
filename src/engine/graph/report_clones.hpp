#pragma once

#include <cstdint>
#include <utility>

#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine::graph {

// Copies the descriptions of the blank nodes a validation report refers to into the report, once
// per source dataset and node. One ReportClones serves one validation run.
//
// Blank-node labels come from the documents, so an unrelated data _:b0 and shapes _:b0 share a
// label. Each source node therefore gets its own report node: the node keeps its label unless the
// report already uses it, and then takes a fresh one. Call copy before writing the reference to
// the node and write the term it returns.
class ReportClones {
 public:
  // Copies the description of `node` from every graph of `source` into the default graph of
  // `report`, breadth first, with a fresh label for every blank node below it. Returns the term
  // that stands for `node` in the report: `node` itself unless it is a blank node that had to be
  // relabelled. A node copied before from the same source is not copied again. Every subject
  // written is a blank node, so copying cannot fail.
  rdf::Term copy(const rdf::Dataset& source, rdf::Dataset& report, rdf::TermView node);

 private:
  // Which dataset object a node came from, not what that dataset holds.
  using SourceNode = std::pair<const rdf::Dataset*, rdf::Term>;

  rdf::Term report_node(rdf::Dataset& report, rdf::TermView node);

  rdf::HashMap<SourceNode, rdf::Term> copied_;
};

}  // namespace engine::graph
