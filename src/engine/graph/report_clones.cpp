#include "engine/graph/report_clones.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

#include <deque>
#include <span>
#include <vector>

namespace engine::graph {

namespace {

// The triples of `root` and of every blank node it reaches, each node described once, breadth
// first from the root.
std::vector<rdf::QuadIds> description(const rdf::Dataset& source, rdf::TermId root) {
  rdf::HashSet<rdf::TermId> described;
  std::deque<rdf::TermId> queue{root};
  std::vector<rdf::QuadIds> triples;
  while (!queue.empty()) {
    const rdf::TermId node = queue.front();
    queue.pop_front();
    if (!described.insert(node).second) continue;
    source.for_each({.s = node}, [&](const rdf::QuadIds& q) {
      if (source.term(q.o).is_blank()) queue.push_back(q.o);
      triples.push_back(q);
    });
  }
  return triples;
}

// Writes a description into the report's default graph. Every source term is mapped once: the
// root to its label, the blank nodes below it to fresh report nodes, other terms to their report
// ids.
void write_description(const rdf::Dataset& source, std::span<const rdf::QuadIds> triples,
                       rdf::TermId root, rdf::Dataset& report, rdf::TermId root_label) {
  rdf::HashMap<rdf::TermId, rdf::TermId> in_report{{root, root_label}};
  auto report_id = [&](rdf::TermId id) {
    auto [it, added] = in_report.try_emplace(id);
    if (added) {
      const rdf::TermView term = source.term(id);
      it->second = term.is_blank() ? report.fresh_blank_node() : report.intern(term);
    }
    return it->second;
  };
  std::vector<rdf::QuadIds> written;
  written.reserve(triples.size());
  for (const rdf::QuadIds& q : triples) {
    const rdf::TermId subject = report_id(q.s);
    const rdf::TermId predicate = report_id(q.p);
    written.push_back({subject, predicate, report_id(q.o), rdf::kDefaultGraph});
  }
  report.insert_all(written);
}

}  // namespace

Result<rdf::Term> ReportClones::copy(const rdf::Dataset& source, rdf::Dataset& report,
                                     rdf::TermView node) {
  if (!node.is_blank()) return rdf::Term(node);
  auto [it, added] = copied_.try_emplace(SourceNode{&source, rdf::Term(node)});
  if (!added) return it->second;
  it->second = report_node(report, node);
  const rdf::Term label = it->second;
  if (const std::optional<rdf::TermId> root = source.find(node)) {
    const std::vector<rdf::QuadIds> triples = description(source, *root);
    VB_TRY(output_.add_triples(triples.size()));
    write_description(source, triples, *root, report, report.intern(label));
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
