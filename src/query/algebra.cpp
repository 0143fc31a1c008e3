#include "query/algebra.hpp"
#include "rdf/hash_table.hpp"

#include <string_view>
#include <type_traits>

namespace query {

namespace {

// Collects variables in first-appearance order, each once. The walk keeps its own stack of what
// is left to do, so a tall tree costs no call stack.
class ScopeCollector {
 public:
  void collect(const GraphPattern& root) {
    todo_.push_back(&root);
    while (!todo_.empty()) {
      const Step step = todo_.back();
      todo_.pop_back();
      if (const auto* variable = std::get_if<const Variable*>(&step)) {
        add(**variable);
      } else {
        std::visit([this](const auto& node) { visit_node(node); },
                   std::get<const GraphPattern*>(step)->value);
      }
    }
  }

  std::vector<Variable> take() { return std::move(variables_); }

 private:
  // A pattern to visit, or a variable to add once everything pushed after it is done.
  using Step = std::variant<const GraphPattern*, const Variable*>;

  void add(const Variable& variable) {
    if (is_generated(variable) || !seen_.insert(variable.name).second) return;
    variables_.push_back(variable);
  }
  void add(const TermPattern& position) {
    if (const auto* variable = std::get_if<Variable>(&position)) add(*variable);
  }
  // Steps run last in, first out, so later work is pushed first.
  void then(const GraphPattern& pattern) { todo_.push_back(&pattern); }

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
    // MINUS removes solutions; it binds nothing of its right side.
    if constexpr (!std::is_same_v<Binary, Minus>) then(*node.right);
    then(*node.left);
  }
  void visit_node(const Filter& filter) { then(*filter.inner); }
  void visit_node(const Graph& graph) {
    add(graph.name);
    then(*graph.inner);
  }
  void visit_node(const Extend& extend) {
    todo_.push_back(&extend.variable);
    then(*extend.inner);
  }
  void visit_node(const Values& values) {
    for (const auto& variable : values.variables) add(variable);
  }
  void visit_node(const Service& service) {
    add(service.name);
    then(*service.inner);
  }
  void visit_node(const OrderBy& order) { then(*order.inner); }
  void visit_node(const Project& project) {
    for (const auto& variable : project.variables) add(variable);
  }
  void visit_node(const Distinct& distinct) { then(*distinct.inner); }
  void visit_node(const Reduced& reduced) { then(*reduced.inner); }
  void visit_node(const Slice& slice) { then(*slice.inner); }
  void visit_node(const Group& group) {
    for (const auto& key : group.keys) {
      if (const auto* variable = std::get_if<Variable>(&key.value)) add(*variable);
    }
    for (const auto& binding : group.aggregates) add(binding.variable);
  }

  std::vector<Step> todo_;
  std::vector<Variable> variables_;
  rdf::HashSet<std::string_view> seen_;  // views of names in the walked tree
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
  collector.collect(pattern);
  return collector.take();
}

}  // namespace query
