#include "query/algebra.hpp"

#include <string_view>
#include <type_traits>

#include <absl/container/flat_hash_set.h>

namespace query {

namespace {

// Collects variables in first-appearance order, each once.
class ScopeCollector {
 public:
  void add(const Variable& variable) {
    if (is_generated(variable) || !seen_.insert(variable.name).second) return;
    variables_.push_back(variable);
  }
  void add(const TermPattern& position) {
    if (const auto* variable = std::get_if<Variable>(&position)) add(*variable);
  }

  void visit(const GraphPattern& pattern) {
    std::visit([this](const auto& node) { visit_node(node); }, pattern.value);
  }

  std::vector<Variable> take() { return std::move(variables_); }

 private:
  void visit_node(const Bgp& bgp) {
    for (const auto& triple : bgp.triples) {
      add(triple.subject);
      add(triple.predicate);
      add(triple.object);
    }
  }
  void visit_node(const PathPattern& path) {
    add(path.subject);
    add(path.object);
  }
  template <typename Binary>
  requires requires(Binary b) {
    b.left;
    b.right;
  }
  void visit_node(const Binary& node) {
    visit(*node.left);
    // MINUS removes solutions; it binds nothing of its right side.
    if constexpr (!std::is_same_v<Binary, Minus>) visit(*node.right);
  }
  void visit_node(const Filter& filter) { visit(*filter.inner); }
  void visit_node(const Graph& graph) {
    add(graph.name);
    visit(*graph.inner);
  }
  void visit_node(const Extend& extend) {
    visit(*extend.inner);
    add(extend.variable);
  }
  void visit_node(const Values& values) {
    for (const auto& variable : values.variables) add(variable);
  }
  void visit_node(const Service& service) {
    add(service.name);
    visit(*service.inner);
  }
  void visit_node(const OrderBy& order) { visit(*order.inner); }
  void visit_node(const Project& project) {
    for (const auto& variable : project.variables) add(variable);
  }
  void visit_node(const Distinct& distinct) { visit(*distinct.inner); }
  void visit_node(const Reduced& reduced) { visit(*reduced.inner); }
  void visit_node(const Slice& slice) { visit(*slice.inner); }
  void visit_node(const Group& group) {
    for (const auto& key : group.keys) {
      if (const auto* variable = std::get_if<Variable>(&key.value)) add(*variable);
    }
    for (const auto& binding : group.aggregates) add(binding.variable);
  }

  std::vector<Variable> variables_;
  absl::flat_hash_set<std::string_view> seen_;  // views of names in the walked tree
};

}  // namespace

bool is_generated(const Variable& variable) {
  return !variable.name.empty() && variable.name.front() == '.';
}

Expression make_operation(Operator op, Expression operand) {
  Operation operation{op, {}};
  operation.operands.push_back(std::move(operand));
  return Expression{std::move(operation)};
}

Expression make_operation(Operator op, Expression left, Expression right) {
  Operation operation{op, {}};
  operation.operands.reserve(2);
  operation.operands.push_back(std::move(left));
  operation.operands.push_back(std::move(right));
  return Expression{std::move(operation)};
}

std::vector<Variable> in_scope_variables(const GraphPattern& pattern) {
  ScopeCollector collector;
  collector.visit(pattern);
  return collector.take();
}

}  // namespace query
