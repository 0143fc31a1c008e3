#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Trees of variant nodes (the algebra, the plan) that copy and die without recursing once per
// level: a query's tree may be thousands of levels tall, and a tree is copied or destroyed on
// whatever thread holds it, stack of 256 KiB or not. Walks that must recurse check the stack
// themselves; these two happen implicitly, so they are made flat instead.
namespace query {

namespace tree_detail {

// A node whose copy was put off until the copy it belongs to has built its upper levels.
struct PendingCopy {
  void* target;
  const void* source;
  void (*fill)(void* target, const void* source);
};

// The copies put off by the copy in progress on this thread, or null outside one.
std::vector<PendingCopy>* pending_copies();

// Copies `source` into `target` (both of one node type) by `fill`, then every copy that put
// itself off meanwhile, so nested nodes are built by a loop rather than by recursion.
void copy_flat(void* target, const void* source, void (*fill)(void*, const void*));

// Calls `visit` with the value of each child node that `node` holds: boxed `left` and `right`,
// `inner`, `path` or `pattern`, a path held inline, lists of `operands`, `arguments` or `filters`,
// a `condition` (optional or not), an `expression`, ORDER BY `conditions`, GROUP BY `keys` and
// the arguments of `aggregates`. Both tree families name their fields alike. Boxes emptied by a
// move are left out.
template <typename Node, typename Visit>
void visit_children(Node& node, Visit& visit) {
  const auto boxed = [&visit](auto& box) {
    if (!box.empty()) visit(box->value);
  };
  const auto each = [&visit](auto& list) {
    for (auto& item : list) visit(item.value);
  };
  if constexpr (requires { node.left; }) {
    boxed(node.left);
    boxed(node.right);
  } else if constexpr (requires { node.inner; }) {
    boxed(node.inner);
  } else if constexpr (requires { node.path.value.index(); }) {
    visit(node.path.value);
  } else if constexpr (requires { node.path; }) {
    boxed(node.path);
  } else if constexpr (requires { node.pattern; }) {
    boxed(node.pattern);
  }
  if constexpr (requires { node.operands; }) each(node.operands);
  if constexpr (requires { node.arguments; }) each(node.arguments);
  if constexpr (requires { node.filters; }) each(node.filters);
  if constexpr (requires { node.condition.value.index(); }) {
    visit(node.condition.value);
  } else if constexpr (requires { node.condition->value.index(); }) {
    if (node.condition) visit(node.condition->value);
  }
  if constexpr (requires { node.expression.value.index(); }) visit(node.expression.value);
  if constexpr (requires { node.conditions; }) {
    for (auto& condition : node.conditions) visit(condition.expression.value);
  }
  if constexpr (requires { node.keys; }) {
    for (auto& key : node.keys) {
      if constexpr (requires { key.value.index(); }) {
        visit(key.value);
      } else {
        visit(key.expression.value);
      }
    }
  }
  if constexpr (requires { node.aggregates; }) {
    for (auto& binding : node.aggregates) {
      auto& argument = [&binding]() -> auto& {
        if constexpr (requires { binding.aggregate; }) {
          return binding.aggregate.argument;
        } else {
          return binding.argument;
        }
      }
      ();
      if (argument) visit(argument->value);
    }
  }
}

// Calls `visit` with the value of each direct child of a node's value.
template <typename Value, typename Visit>
void for_each_child(Value& value, Visit&& visit) {
  if (value.valueless_by_exception()) return;
  std::visit([&visit](auto& node) { visit_children(node, visit); }, value);
}

}  // namespace tree_detail

// The variant of one node type of a tree family. A copy of a nested node, made while a copy is in
// progress on the thread, starts empty and is filled later by the outermost copy's loop: nested
// copies are constructions in place (members, vector elements, heap nodes), so their addresses
// hold until then. Destruction first moves the whole subtree into a work list, node by node,
// unless the node has no grandchildren. `Family` supplies `Node`, a variant of the family's node
// types for the work list.
template <typename Family, typename... Alternatives>
class TreeVariant : public std::variant<Alternatives...> {
  using Base = std::variant<Alternatives...>;

 public:
  using Base::Base;
  using Base::operator=;

  TreeVariant() = default;
  TreeVariant(const TreeVariant& other) : Base() {
    if (auto* pending = tree_detail::pending_copies()) {
      pending->push_back({this, &other, &fill});
      return;
    }
    tree_detail::copy_flat(this, &other, &fill);
  }
  TreeVariant(TreeVariant&&) noexcept = default;
  TreeVariant& operator=(const TreeVariant& other) {
    if (this == &other) return *this;
    TreeVariant copy;
    tree_detail::copy_flat(&copy, &other, &fill);
    return *this = std::move(copy);
  }
  TreeVariant& operator=(TreeVariant&&) noexcept = default;
  ~TreeVariant() {
    if (has_grandchildren(*this)) dismantle();
  }

 private:
  static void fill(void* target, const void* source) {
    auto& to = *static_cast<TreeVariant*>(target);
    const auto& from = *static_cast<const TreeVariant*>(source);
    if (!from.valueless_by_exception())
      emplace_copy(to, from, std::index_sequence_for<Alternatives...>{});
  }

  template <std::size_t... I>
  static void emplace_copy(TreeVariant& to, const TreeVariant& from, std::index_sequence<I...>) {
    ((from.index() == I ? (void)to.template emplace<I>(std::get<I>(from)) : void()), ...);
  }

  template <typename Value>
  static bool has_children(const Value& value) {
    bool found = false;
    tree_detail::for_each_child(value, [&found](const auto&) { found = true; });
    return found;
  }

  static bool has_grandchildren(const TreeVariant& value) {
    bool found = false;
    tree_detail::for_each_child(
        value, [&found](const auto& child) { found = found || has_children(child); });
    return found;
  }

  // Moves every node below this one into a work list and lets each go once its children have
  // been moved out in turn, so no destructor below here has anything left to recurse into.
  void dismantle() noexcept {
    try {
      using Node = typename Family::Node;
      std::vector<Node> work;
      const auto detach = [&work](auto& node) {
        tree_detail::for_each_child(node, [&work](auto& child) {
          using Child = std::remove_cvref_t<decltype(child)>;
          work.emplace_back(std::in_place_type<Child>, std::move(child));
        });
      };
      detach(*this);
      while (!work.empty()) {
        Node node = std::move(work.back());
        work.pop_back();
        std::visit(detach, node);
      }
    } catch (...) {
      // Out of memory: whatever is left goes the recursive way.
    }
  }
};

}  // namespace query
