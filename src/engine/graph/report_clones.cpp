#include "engine/graph/report_clones.hpp"
#include "rdf/hash_table.hpp"

#include <deque>

namespace engine::graph {

namespace {

// Writes the triples of `root` and of every blank node it reaches, each described once. Every
// source term is mapped once: blank nodes below the root to fresh report nodes, other terms to
// their report ids.
void copy_description(const rdf::Dataset& source, rdf::TermId root, rdf::Dataset& report,
                      rdf::TermId root_label) {
  rdf::HashMap<rdf::TermId, rdf::TermId> in_report{{root, root_label}};
  auto report_id = [&](rdf::TermId id) {
    auto [it, added] = in_report.try_emplace(id);
    if (added) {
      const rdf::TermView term = source.term(id);
      it->second = term.is_blank() ? report.fresh_blank_node() : report.intern(term);
    }
    return it->second;
  };
  rdf::HashSet<rdf::TermId> described;
  std::deque<rdf::TermId> queue{root};
  std::vector<rdf::QuadIds> triples;
  while (!queue.empty()) {
    const rdf::TermId node = queue.front();
    queue.pop_front();
    if (!described.insert(node).second) continue;
    const rdf::TermId subject = in_report.at(node);
    source.for_each({.s = node}, [&](const rdf::QuadIds& q) {
      if (source.term(q.o).is_blank()) queue.push_back(q.o);
      triples.push_back({subject, report_id(q.p), report_id(q.o), rdf::kDefaultGraph});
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
  if (const std::optional<rdf::TermId> root = source.find(node)) {
    copy_description(source, *root, report, report.intern(label));
  }
  return label;
}

rdf::Term ReportClones::report_node(rdf::Dataset& report, rdf::TermView node) {
  if (!report.find(node)) {
    report.intern(node);
    return rdf::Term(node);
  }
  return rdf::Term(report.term(report.fresh_blank_node()));
}

}  // namespace engine::graph
