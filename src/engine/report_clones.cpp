/*
 * Copies blank nodes from a source dataset into a report dataset so that the report can refer to
 * them. Non-blank terms are returned unchanged. Each blank node is copied once per source dataset,
 * with the copy remembered in copied_. Its triples, and breadth-first those of every blank node
 * they reach, are written under report labels.
 */
#include "engine/report_clones.hpp"

#include <deque>

#include <absl/container/flat_hash_set.h>

namespace engine::graph {

namespace {

// Writes the triples of `root` and of every blank node it reaches, each described once.
void copy_description(const rdf::Dataset& source, rdf::TermId root, rdf::Dataset& report,
                      rdf::TermId root_label) {
  absl::flat_hash_map<rdf::TermId, rdf::TermId> labels{{root, root_label}};
  absl::flat_hash_set<rdf::TermId> described;
  std::deque<rdf::TermId> queue{root};
  std::vector<rdf::QuadIds> triples;
  while (!queue.empty()) {
    const rdf::TermId node = queue.front();
    queue.pop_front();
    // Nodes already described are skipped, so cycles among blank nodes end.
    if (!described.insert(node).second) continue;
    const rdf::TermId label = labels.at(node);
    source.for_each({.s = node}, [&](const rdf::QuadIds& q) {
      const rdf::TermView object = source.term(q.o);
      rdf::TermId written;
      if (object.is_blank()) {
        queue.push_back(q.o);
        // A blank object gets its report label when first seen, before it is described. Every
        // reference to it therefore shares one label, and labels.at finds that label when the node
        // is dequeued.
        auto [it, added] = labels.try_emplace(q.o);
        if (added) it->second = report.fresh_blank_node();
        written = it->second;
      } else {
        written = report.intern(object);
      }
      triples.push_back({label, report.intern(source.term(q.p)), written, rdf::kDefaultGraph});
    });
  }
  report.insert_all(triples);
}

}  // namespace

rdf::Term ReportClones::copy(const rdf::Dataset& source, rdf::Dataset& report, rdf::TermView node) {
  if (!node.is_blank()) return rdf::Term(node);
  auto [it, added] = copied_.try_emplace(SourceNode{&source, rdf::Term(node)});
  if (!added) return it->second;
  it->second = report_node(report, node);
  const rdf::Term label = it->second;
  // A node absent from source has no triples to copy but still gets a report label.
  if (const std::optional<rdf::TermId> root = source.find(node)) {
    copy_description(source, *root, report, report.intern(label));
  }
  return label;
}

rdf::Term ReportClones::report_node(rdf::Dataset& report, rdf::TermView node) {
  // The source's blank label is reused when the report lacks it; otherwise a fresh blank node
  // keeps the copy apart from the report node that already has that label.
  if (!report.find(node)) {
    report.intern(node);
    return rdf::Term(node);
  }
  return rdf::Term(report.term(report.fresh_blank_node()));
}

}  // namespace engine::graph
