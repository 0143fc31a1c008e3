#pragma once

#include <type_traits>
#include <variant>

#include "query/algebra.hpp"

// One-level visits of the algebra, for walks that check or rewrite a tree in place. Each visit
// reaches only the direct children; a walker recurses through them itself, so it decides the
// order and what to skip. Const and mutable trees alike: the callback gets the same constness.
namespace query {

// The child patterns of a node, left before right, inner last.
template <typename Pattern, typename Visit>
requires std::is_same_v<std::remove_const_t<Pattern>, GraphPattern>
void for_each_child_pattern(Pattern& pattern, Visit&& visit) {
  std::visit(
      [&](auto& node) {
        // BGPs, path patterns and VALUES have no child patterns.
        if constexpr (requires { node.right; }) {
          visit(*node.left);
          visit(*node.right);
        } else if constexpr (requires { node.inner; }) {
          visit(*node.inner);
        }
      },
      pattern.value);
}

// The expressions a node holds itself, in this order: a filter's or left join's condition, a
// BIND's expression, the ORDER BY keys, the GROUP BY keys, then the aggregates' arguments.
template <typename Pattern, typename Visit>
requires std::is_same_v<std::remove_const_t<Pattern>, GraphPattern>
void for_each_expression(Pattern& pattern, Visit&& visit) {
  std::visit(
      [&](auto& node) {
        using Node = std::remove_const_t<std::remove_reference_t<decltype(node)>>;
        if constexpr (std::is_same_v<Node, Filter>) {
          visit(node.condition);
        } else if constexpr (std::is_same_v<Node, LeftJoin>) {
          if (node.condition) visit(*node.condition);
        } else if constexpr (std::is_same_v<Node, Extend>) {
          visit(node.expression);
        } else if constexpr (std::is_same_v<Node, OrderBy>) {
          for (auto& condition : node.conditions) visit(condition.expression);
        } else if constexpr (std::is_same_v<Node, Group>) {
          for (auto& key : node.keys) visit(key);
          for (auto& binding : node.aggregates) {
            if (binding.aggregate.argument) visit(*binding.aggregate.argument);
          }
        }
      },
      pattern.value);
}

// The operands or arguments of an expression, in order. The pattern of EXISTS is not an
// operand: reach it through std::get_if<Exists>.
template <typename Expr, typename Visit>
requires std::is_same_v<std::remove_const_t<Expr>, Expression>
void for_each_operand(Expr& expression, Visit&& visit) {
  std::visit(
      [&](auto& node) {
        if constexpr (requires { node.operands; }) {
          for (auto& operand : node.operands) visit(operand);
        } else if constexpr (requires { node.arguments; }) {
          for (auto& argument : node.arguments) visit(argument);
        }
      },
      expression.value);
}

}  // namespace query
