/*
 * Compiles a shapes graph in a fixed sequence: an optional rewrite of numeric booleans, a refusal
 * of named graphs, parsing of every sh:path, discovery of components and, in advanced mode,
 * functions, then collection of the shape nodes and a vocabulary check. The shape nodes are sorted
 * by N-Triples text and numbered, and each is read and lowered against an index from node to
 * number, so references between shapes become positions in the same vector. Only after every shape
 * exists are sh:property references checked, reusable evaluations marked and the walk order
 * computed.
 */
#include "engine/compile/compiled_shapes.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/compile/numeric_booleans.hpp"
#include "engine/compile/path_cache.hpp"
#include "engine/compile/reused_evaluations.hpp"
#include "engine/compile/shape_lowering.hpp"
#include "engine/compile/shape_set.hpp"
#include "engine/compile/vocabulary.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/graph/term_order.hpp"
#include "engine/structural/shape_reader.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

// Shape nodes in the order of their N-Triples texts; a node's position is its index.
std::vector<rdf::Term> indexed(compile::TermSet shape_nodes) {
  // The set is consumed here; its terms are moved into the vector rather than copied.
  std::vector<rdf::Term> nodes(std::make_move_iterator(shape_nodes.begin()),
                               std::make_move_iterator(shape_nodes.end()));
  // Sorting fixes the numbering by node text, so the same shapes graph always gives the same
  // indices, whatever order the set iterates in.
  sort_by_text(nodes);
  return nodes;
}

Result<void> check_properties(const std::vector<Shape>& shapes) {
  for (const Shape& shape : shapes) {
    // This runs only after every shape is lowered, because a property may point to a shape with a
    // higher index; a node shape used as an sh:property value has no path and fails the whole
    // compile.
    for (std::size_t property : shape.properties) {
      if (!shapes[property].path) {
        return fail(Error::invalid("sh:property points to " +
                                   rdf::to_ntriples(shapes[property].node) + " without sh:path"));
      }
    }
  }
  return {};
}

std::vector<std::size_t> walk_order(const std::vector<Shape>& shapes) {
  std::vector<std::size_t> order(shapes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable, so equal sh:order values keep index order; e.g. orders 0, 1, 0 on shapes
  // 0, 1, 2 give the walk 0, 2, 1.
  std::ranges::stable_sort(
      order, [&](std::size_t a, std::size_t b) { return shapes[a].order < shapes[b].order; });
  return order;
}

}  // namespace

Result<CompiledShapes> CompiledShapes::compile_with_namespaces(rdf::Dataset dataset, bool advanced,
                                                               bool numeric_booleans,
                                                               Namespaces namespaces) {
  CompiledShapes compiled;
  // Every step after the rewrite only reads the working dataset, so without a rewrite it is the
  // shapes graph as passed in and is kept as such, with no second copy.
  rdf::Dataset& working = dataset;
  std::optional<rdf::Dataset> original;
  // With numeric_booleans false, "1"^^xsd:boolean becomes false in the working graph; original
  // then holds the unchanged copy, or stays empty when nothing was rewritten.
  if (!numeric_booleans) original = compile::rewrite_numeric_booleans(working);
  if (working.named_graphs_size() > 0) return fail(Error::unsupported("named shapes graphs"));

  const auto paths = VB_TRY(compile::path_cache(working));
  const auto components = VB_TRY(components::Component::discover(working));
  // Without advanced features functions_ keeps its default value.
  if (advanced) compiled.functions_ = VB_TRY(Functions::compile(working, namespaces));

  auto shape_nodes = VB_TRY(compile::shape_set(working));
  // The known nodes are dropped before the shapes are built, which is when memory peaks.
  VB_TRY(compile::check_vocabulary(working, advanced,
                                   compile::known_nodes(working, shape_nodes, components)));

  const std::vector<rdf::Term> nodes = indexed(std::move(shape_nodes));
  ShapeIndex index;
  index.reserve(nodes.size());
  // The index is filled for every node before any shape is lowered, since lowering resolves
  // references to shapes that come later in the order.
  for (std::size_t i = 0; i < nodes.size(); ++i) index.emplace(nodes[i], i);

  const compile::LoweringContext context{working, index, components, namespaces};
  compiled.shapes_.reserve(nodes.size());
  for (const rdf::Term& node : nodes) {
    auto read = VB_TRY(
        structural::read_shape(working, node, paths, advanced, compiled.functions_, components));
    compiled.shapes_.push_back(VB_TRY(compile::lower_shape(std::move(read), context)));
  }
  VB_TRY(check_properties(compiled.shapes_));
  compile::mark_reused_evaluations(compiled.shapes_);
  compiled.order_ = walk_order(compiled.shapes_);
  compiled.namespaces_ = std::move(namespaces);
  // shapes_graph_ is the graph as passed in: the saved copy when the rewrite changed something,
  // otherwise the working graph itself.
  compiled.shapes_graph_ = original ? std::move(*original) : std::move(working);
  return compiled;
}

}  // namespace engine
