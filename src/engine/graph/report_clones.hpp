#pragma once

#include <utility>

#include "engine/error.hpp"
#include "engine/output_bound.hpp"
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
//
// Every result copies its own blank nodes' descriptions, and a blank node below several of them
// is copied under each: a chain of blank nodes that are all focus nodes copies the square of its
// length. The copies count against the run's output bound.
class ReportClones {
 public:
  explicit ReportClones(OutputBound& output) : output_(output) {}

  // Copies the description of `node` from every graph of `source` into the default graph of
  // `report`, breadth first, with a fresh label for every blank node below it. Returns the term
  // that stands for `node` in the report: `node` itself unless it is a blank node that had to be
  // relabelled. A node copied before from the same source is not copied again. Fails, having
  // copied nothing of the description, when it would take the output past its bound.
  Result<rdf::Term> copy(const rdf::Dataset& source, rdf::Dataset& report, rdf::TermView node);

 private:
  // Which dataset object a node came from, not what that dataset holds.
  using SourceNode = std::pair<const rdf::Dataset*, rdf::Term>;

  rdf::Term report_node(rdf::Dataset& report, rdf::TermView node);

  rdf::HashMap<SourceNode, rdf::Term> copied_;
  OutputBound& output_;
};

}  // namespace engine::graph
