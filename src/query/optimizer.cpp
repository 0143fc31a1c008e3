#include "query/optimizer.hpp"

#include <utility>

#include "query/variable_sets.hpp"
#include "rdf/stack_guard.hpp"

namespace query {

namespace {

// Every rewrite here is optional: where the thread's stack runs short, the part of the tree below
// is left as it was, which evaluates to the same solutions.
class Optimiser {
 public:
  void visit(GraphPattern& pattern) {
    if (stack_.exhausted()) return;
    std::visit([this, &pattern](auto& node) { rewrite(node, pattern); }, pattern.value);
  }

 private:
  template <typename Node>
  void rewrite(Node& node, GraphPattern&) {
    if constexpr (requires { node.left; }) {
      visit(*node.left);
      visit(*node.right);
    } else if constexpr (requires { node.inner; }) {
      visit(*node.inner);
    }
  }

  void rewrite(Join& join, GraphPattern& pattern) {
    visit(*join.left);
    visit(*join.right);
    auto* left = std::get_if<Bgp>(&join.left->value);
    auto* right = std::get_if<Bgp>(&join.right->value);
    if (left && right) {
      Bgp merged = std::move(*left);
      for (auto& triple : right->triples) merged.triples.push_back(std::move(triple));
      pattern.value = std::move(merged);
    }
  }

  void rewrite(Filter& filter, GraphPattern& pattern) {
    visit(*filter.inner);
    std::vector<Expression> conjuncts;
    split_conjunction(std::move(filter.condition), conjuncts);
    GraphPattern inner = std::move(*filter.inner);
    for (auto& conjunct : conjuncts) {
      const auto needs = expression_variables(conjunct, stack_);
      if (needs) {
        push_filter(std::move(conjunct), *needs, inner);
      } else {
        inner.value = Filter{std::move(conjunct), std::move(inner)};
      }
    }
    pattern = std::move(inner);
  }

  void rewrite(Values&, GraphPattern&) {}
  void rewrite(Bgp&, GraphPattern&) {}
  void rewrite(PathPattern&, GraphPattern&) {}

  void split_conjunction(Expression expression, std::vector<Expression>& out) {
    if (auto* operation = std::get_if<Operation>(&expression.value);
        operation && operation->op == Operator::And && operation->operands.size() == 2 &&
        !stack_.exhausted()) {
      split_conjunction(std::move(operation->operands[0]), out);
      split_conjunction(std::move(operation->operands[1]), out);
      return;
    }
    out.push_back(std::move(expression));
  }

  // Places one filter conjunct as deep inside `pattern` as its variables allow.
  void push_filter(Expression condition, const VariableSet& needs, GraphPattern& pattern) {
    const auto fits = [&](const GraphPattern& inner) {
      const auto certain = certain_variables(inner, stack_);
      return certain && is_subset(needs, *certain);
    };
    if (stack_.exhausted()) {
      // Placed here, above the rest.
    } else if (auto* join = std::get_if<Join>(&pattern.value)) {
      if (fits(*join->left)) return push_filter(std::move(condition), needs, *join->left);
      if (fits(*join->right)) return push_filter(std::move(condition), needs, *join->right);
    } else if (auto* left_join = std::get_if<LeftJoin>(&pattern.value)) {
      if (fits(*left_join->left)) {
        return push_filter(std::move(condition), needs, *left_join->left);
      }
    } else if (auto* filter = std::get_if<Filter>(&pattern.value)) {
      if (fits(*filter->inner)) return push_filter(std::move(condition), needs, *filter->inner);
    } else if (auto* extend = std::get_if<Extend>(&pattern.value)) {
      if (!needs.contains(extend->variable.name) && fits(*extend->inner)) {
        return push_filter(std::move(condition), needs, *extend->inner);
      }
    }
    pattern.value = Filter{std::move(condition), std::move(pattern)};
  }

  rdf::StackGuard stack_;
};

}  // namespace

void optimise(GraphPattern& pattern) {
  Optimiser().visit(pattern);
}

}  // namespace query
