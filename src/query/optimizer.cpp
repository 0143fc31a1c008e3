#include "query/optimizer.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "query/variable_sets.hpp"
#include "rdf/hash_table.hpp"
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

  // The conjuncts find their places in the inner pattern as it was, then each place is wrapped
  // in its conjuncts, first conjunct outermost. Placing them one after another would make each
  // walk down through the filters the ones before it left.
  void rewrite(Filter& filter, GraphPattern& pattern) {
    visit(*filter.inner);
    std::vector<Expression> conjuncts;
    split_conjunction(std::move(filter.condition), conjuncts);
    GraphPattern inner = std::move(*filter.inner);
    std::vector<GraphPattern*> places;
    places.reserve(conjuncts.size());
    CertainSets certain;
    for (const auto& conjunct : conjuncts) {
      const auto needs = expression_variables(conjunct, stack_);
      places.push_back(needs ? &place(*needs, inner, certain) : &inner);
    }
    for (std::size_t i = conjuncts.size(); i-- > 0;) {
      GraphPattern& place = *places[i];
      place.value = Filter{std::move(conjuncts[i]), std::move(place)};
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

  // The certain variables of the patterns asked about while placing one filter's conjuncts; the
  // tree does not change meanwhile.
  using CertainSets = rdf::HashMap<const GraphPattern*, std::optional<VariableSet>>;

  // The pattern inside `pattern` that lies deepest while still binding every variable of `needs`
  // in all its solutions.
  GraphPattern& place(const VariableSet& needs, GraphPattern& pattern, CertainSets& certain) {
    const auto fits = [&](const GraphPattern& inner) {
      auto [found, added] = certain.try_emplace(&inner);
      if (added) found->second = certain_variables(inner, stack_);
      return found->second && is_subset(needs, *found->second);
    };
    if (stack_.exhausted()) return pattern;
    if (auto* join = std::get_if<Join>(&pattern.value)) {
      if (fits(*join->left)) return place(needs, *join->left, certain);
      if (fits(*join->right)) return place(needs, *join->right, certain);
    } else if (auto* left_join = std::get_if<LeftJoin>(&pattern.value)) {
      if (fits(*left_join->left)) return place(needs, *left_join->left, certain);
    } else if (auto* filter = std::get_if<Filter>(&pattern.value)) {
      if (fits(*filter->inner)) return place(needs, *filter->inner, certain);
    } else if (auto* extend = std::get_if<Extend>(&pattern.value)) {
      if (!needs.contains(extend->variable.name) && fits(*extend->inner)) {
        return place(needs, *extend->inner, certain);
      }
    }
    return pattern;
  }

  rdf::StackGuard stack_;
};

}  // namespace

void optimise(GraphPattern& pattern) {
  Optimiser().visit(pattern);
}

}  // namespace query
