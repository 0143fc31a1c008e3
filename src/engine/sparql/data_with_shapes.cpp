/*
 * Builds a copy of the data with every shapes-graph quad added to one named graph. Subjects and
 * objects go through the shared blank-node mapping, and predicates are interned directly.
 */
#include "engine/sparql/sparql_constraint.hpp"

namespace engine::sparql {

DataWithShapes with_shapes_graph(const rdf::Dataset& data, const rdf::Dataset& shapes,
                                 graph::ShapesBlankNodes& blank_nodes) {
  rdf::Dataset dataset = data;
  std::vector<rdf::QuadIds> added;
  added.reserve(shapes.size());
  shapes.for_each({}, [&](const rdf::QuadIds& ids) {
    const rdf::QuadView quad = shapes.quad(ids);
    added.push_back({blank_nodes.intern(quad.subject, dataset), dataset.intern(quad.predicate),
                     blank_nodes.intern(quad.object, dataset), 0});
  });
  // Each collected quad carries graph id 0 until the graph name is interned here. The loop below
  // then writes that name into all of them.
  rdf::Term name = blank_nodes.graph_name(dataset);
  const rdf::TermId graph = dataset.intern(name);
  for (rdf::QuadIds& quad : added) quad.g = graph;
  dataset.insert_all(added);
  return {std::move(dataset), std::move(name)};
}

}  // namespace engine::sparql
