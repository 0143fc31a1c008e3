#pragma once

#include <span>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/components/component.hpp"
#include "engine/constraints/shape_index.hpp"
#include "engine/error.hpp"
#include "engine/structural/shape_reader.hpp"
#include "rdf/dataset.hpp"

namespace engine::compile {

// What lowering a shape needs besides the shape itself; it lives as long as the compilation.
struct LoweringContext {
  const rdf::Dataset& shapes;
  const ShapeIndex& index;
  std::span<const components::Component> components;
  sparql::NamespacePairs namespaces;
};

// Turns one shape as read into its executable form: targets, constraints, property indices,
// sorted rules and order, failing in that order.
Result<Shape> lower_shape(structural::StructuralShape shape, const LoweringContext& context);

}  // namespace engine::compile
