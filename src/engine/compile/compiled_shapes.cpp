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
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

// Shape nodes in the order of their N-Triples texts; a node's position is its index.
std::vector<rdf::Term> indexed(compile::TermSet shape_nodes) {
  std::vector<rdf::Term> nodes(std::make_move_iterator(shape_nodes.begin()),
                               std::make_move_iterator(shape_nodes.end()));
  sort_by_text(nodes);
  return nodes;
}

Result<void> check_properties(const std::vector<Shape>& shapes) {
  for (const Shape& shape : shapes) {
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
  if (!numeric_booleans) original = compile::rewrite_numeric_booleans(working);
  if (working.named_graphs_size() > 0) return fail(Error::unsupported("named shapes graphs"));

  auto paths = compile::path_cache(working);
  if (!paths) return fail(std::move(paths.error()));
  auto components = components::Component::discover(working);
  if (!components) return fail(std::move(components.error()));
  if (advanced) {
    auto functions = Functions::compile(working, namespaces);
    if (!functions) return fail(std::move(functions.error()));
    compiled.functions_ = std::move(*functions);
  }

  auto shape_nodes = compile::shape_set(working);
  if (!shape_nodes) return fail(std::move(shape_nodes.error()));
  // The known nodes are dropped before the shapes are built, which is when memory peaks.
  if (auto checked = compile::check_vocabulary(
          working, advanced, compile::known_nodes(working, *shape_nodes, *components));
      !checked) {
    return fail(std::move(checked.error()));
  }

  const std::vector<rdf::Term> nodes = indexed(std::move(*shape_nodes));
  ShapeIndex index;
  index.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) index.emplace(nodes[i], i);

  const compile::LoweringContext context{working, index, *components, namespaces};
  compiled.shapes_.reserve(nodes.size());
  for (const rdf::Term& node : nodes) {
    auto read =
        structural::read_shape(working, node, *paths, advanced, compiled.functions_, *components);
    if (!read) return fail(std::move(read.error()));
    auto shape = compile::lower_shape(std::move(*read), context);
    if (!shape) return fail(std::move(shape.error()));
    compiled.shapes_.push_back(std::move(*shape));
  }
  if (auto checked = check_properties(compiled.shapes_); !checked) {
    return fail(std::move(checked.error()));
  }
  compile::mark_reused_evaluations(compiled.shapes_);
  compiled.order_ = walk_order(compiled.shapes_);
  compiled.namespaces_ = std::move(namespaces);
  compiled.shapes_graph_ = original ? std::move(*original) : std::move(working);
  return compiled;
}

}  // namespace engine
