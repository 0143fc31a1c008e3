/*
 * Builds union views by lifting named-graph triples into the default graph, and copies the quads
 * one dataset gains over another into a third.
 */
#include "engine/graph/union_view.hpp"

#include <vector>

namespace engine::graph {

rdf::Dataset with_union(const rdf::Dataset& dataset) {
  rdf::Dataset copy = dataset;
  add_union(copy);
  return copy;
}

void add_union(rdf::Dataset& dataset) {
  // Quads are gathered first and inserted afterwards, so the dataset is not changed while for_each
  // walks it.
  std::vector<rdf::QuadIds> lifted;
  dataset.for_each({.g = rdf::kAnyNamedGraph}, [&](const rdf::QuadIds& q) {
    lifted.push_back({q.s, q.p, q.o, rdf::kDefaultGraph});
  });
  dataset.insert_all(lifted);
}

void commit_additions(rdf::Dataset& target, const rdf::Dataset& before, const rdf::Dataset& after) {
  after.for_each({}, [&](const rdf::QuadIds& q) {
    rdf::QuadView quad = after.quad(q);
    if (!before.contains(quad)) target.insert(quad);
  });
}

}  // namespace engine::graph
