/*
 * Turns a structural node expression, taken by value and consumed, into the executable
 * NodeExpression. lower() dispatches on the kind with Lowering, and the forms that nest (filter
 * shapes, function calls, unions and intersections) call back into lower() or lower_all(). Any
 * failure, at any depth, abandons the whole lowering. Filter shapes become indices from the
 * ShapeIndex, paths are converted with Path::from, and a constant takes over the expression's own
 * term.
 */
#include <utility>
#include <variant>
#include <vector>

#include "engine/expression/node_expression.hpp"
#include "rdf/try.hpp"

namespace engine {

namespace model = shacl_structural_model;
using model::ExpressionKind;

namespace {

// Lowers each member in order. The first failure returns at once and discards the members lowered
// so far; an empty list gives an empty vector.
Result<std::vector<NodeExpression>> lower_all(std::vector<model::NodeExpression> expressions,
                                              const ShapeIndex& shapes) {
  std::vector<NodeExpression> lowered;
  lowered.reserve(expressions.size());
  for (model::NodeExpression& expression : expressions) {
    auto member = VB_TRY(NodeExpression::lower(std::move(expression), shapes));
    lowered.push_back(std::move(member));
  }
  return lowered;
}

// Lowers one form; `node` is the expression's own term, the value of a constant.
struct Lowering {
  // Refers into the `expression` parameter of lower(), so it is valid only while that visit runs.
  // The Constant case moves out of it and leaves it moved-from.
  rdf::Term& node;
  const ShapeIndex& shapes;

  Result<NodeExpression> operator()(ExpressionKind::This&) const {
    return NodeExpression(NodeExpression::FocusNode{});
  }
  Result<NodeExpression> operator()(ExpressionKind::Constant&) const {
    return NodeExpression(NodeExpression::Constant{std::move(node)});
  }
  Result<NodeExpression> operator()(ExpressionKind::Path& path) const {
    // A path that carries its own input expression is refused outright rather than lowered without
    // that input.
    if (path.nodes) {
      return fail(
          Error::unsupported("Nested path inputs are outside vexilo's expression semantics"));
    }
    return NodeExpression(NodeExpression::Path{Path::from(std::move(path.path))});
  }
  Result<NodeExpression> operator()(ExpressionKind::FilterShape& filter) const {
    // The shape must already be in the index; only then is sh:nodes lowered, so an unknown shape
    // fails before any nested work.
    auto index = shapes.find(filter.shape);
    if (index == shapes.end()) return fail(Error::invalid("Unknown filter shape"));
    auto nodes = VB_TRY(NodeExpression::lower(std::move(*filter.nodes), shapes));
    return NodeExpression(NodeExpression::FilterShape{index->second, std::move(nodes)});
  }
  Result<NodeExpression> operator()(ExpressionKind::Function& call) const {
    auto arguments = VB_TRY(lower_all(std::move(call.arguments), shapes));
    return NodeExpression(NodeExpression::Function{call.function.str(), std::move(arguments)});
  }
  Result<NodeExpression> operator()(ExpressionKind::Union& members) const {
    auto lowered = VB_TRY(lower_all(std::move(members.members), shapes));
    return NodeExpression(NodeExpression::Union{std::move(lowered)});
  }
  Result<NodeExpression> operator()(ExpressionKind::Intersection& members) const {
    auto lowered = VB_TRY(lower_all(std::move(members.members), shapes));
    return NodeExpression(NodeExpression::Intersection{std::move(lowered)});
  }
};

}  // namespace

// The recursion follows the expression's nesting, which the reader bounded; nothing here can
// nest deeper than what was read.
Result<NodeExpression> NodeExpression::lower(model::NodeExpression expression,
                                             const ShapeIndex& shapes) {
  // The term referenced by Lowering and the kind being visited are both parts of the same by-value
  // parameter, which lives for the whole call.
  return std::visit(Lowering{expression.node, shapes}, expression.kind.value);
}

}  // namespace engine
