#include <cstdio>
#include <random>

#include "engine/sparql/sparql_constraint.hpp"

namespace engine::sparql {

namespace {

// A blank node with a new random label for every run: a copied dataset would repeat the fresh
// labels of the dataset it was copied from.
rdf::Term unused_blank_node(const rdf::Dataset& dataset) {
  std::random_device source;
  std::uniform_int_distribution<unsigned long long> random;
  char label[40];
  for (;;) {
    std::snprintf(label, sizeof label, "shapes%016llx", random(source));
    rdf::Term candidate = rdf::Term::blank(label);
    if (!dataset.find(candidate)) return candidate;
  }
}

}  // namespace

DataWithShapes with_shapes_graph(const rdf::Dataset& data, const rdf::Dataset& shapes,
                                 graph::ShapesBlankNodes& blank_nodes) {
  rdf::Dataset dataset = data;
  std::vector<rdf::QuadIds> added;
  added.reserve(shapes.size());
  // The shapes graph's terms are interned first, so that the graph name is unused by both graphs.
  shapes.for_each({}, [&](const rdf::QuadIds& ids) {
    const rdf::QuadView quad = shapes.quad(ids);
    added.push_back({blank_nodes.intern(quad.subject, dataset), dataset.intern(quad.predicate),
                     blank_nodes.intern(quad.object, dataset), 0});
  });
  rdf::Term name = unused_blank_node(dataset);
  const rdf::TermId graph = dataset.intern(name);
  for (rdf::QuadIds& quad : added) quad.g = graph;
  dataset.insert_all(added);
  return {std::move(dataset), std::move(name)};
}

}  // namespace engine::sparql
