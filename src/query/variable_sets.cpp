/*
 * Computes four kinds of variable-name sets from an algebra tree: those some solution may bind,
 * those every solution binds, those named anywhere, and those an expression reads. The first two
 * share the Collector, whose certain flag picks the rule at each node kind. The last two are
 * mutually recursive free functions that reach children through the one-level visitors of
 * walk.hpp. Every walk checks the StackGuard before it descends. A short stack comes back as
 * nullopt rather than a partial set, so callers must read nullopt as unknown.
 */
#include "query/variable_sets.hpp"

#include <algorithm>

#include "query/walk.hpp"

namespace query {

namespace {

// Only variable positions count; a constant subject, predicate, object or graph name adds nothing.
void add_position(const TermPattern& position, VariableSet& out) {
  if (const auto* variable = std::get_if<Variable>(&position)) out.insert(variable->name);
}

// Iterates a and probes b, so its cost follows the size of a.
VariableSet intersection(const VariableSet& a, const VariableSet& b) {
  VariableSet out;
  for (const auto& name : a) {
    if (b.contains(name)) out.insert(name);
  }
  return out;
}

// Variables bound by a pattern: `certain` keeps only those bound in every solution. Once the stack
// runs short the walk stops descending and its result is incomplete.
class Collector {
 public:
  // The guard is held by reference and must outlive the collector.
  Collector(bool certain, const rdf::StackGuard& stack) : certain_(certain), stack_(stack) {}

  // The stack is checked at each level. Once it runs short, exhausted_ sticks, so every later call
  // returns empty at once without probing again, including the right side of a Join whose left ran
  // out.
  VariableSet collect(const GraphPattern& pattern) {
    if (exhausted_ || stack_.exhausted()) {
      exhausted_ = true;
      return {};
    }
    return std::visit([this](const auto& node) { return of(node); }, pattern.value);
  }

  bool exhausted() const { return exhausted_; }

 private:
  // A BGP binds every variable of its triples in both modes, since each solution matches all of
  // them.
  VariableSet of(const Bgp& bgp) {
    VariableSet out;
    for (const auto& triple : bgp.triples) {
      add_position(triple.subject, out);
      add_position(triple.predicate, out);
      add_position(triple.object, out);
    }
    return out;
  }
  VariableSet of(const PathPattern& path) {
    VariableSet out;
    add_position(path.subject, out);
    add_position(path.object, out);
    return out;
  }
  VariableSet both(const GraphPattern& left, const GraphPattern& right) {
    VariableSet out = collect(left);
    out.merge(collect(right));
    return out;
  }
  VariableSet of(const Join& node) { return both(*node.left, *node.right); }
  VariableSet of(const Lateral& node) { return both(*node.left, *node.right); }
  // A certain variable must come from the left, because a left solution with no match on the right
  // leaves the right's variables unbound; possible ones come from both sides.
  VariableSet of(const LeftJoin& node) {
    return certain_ ? collect(*node.left) : both(*node.left, *node.right);
  }
  // Certain needs both branches. Example: {?a ?b} UNION {?a ?c} gives certain {?a} and possible
  // {?a, ?b, ?c}.
  VariableSet of(const Union& node) {
    return certain_ ? intersection(collect(*node.left), collect(*node.right))
                    : both(*node.left, *node.right);
  }
  // MINUS only removes solutions, so its right side binds nothing.
  VariableSet of(const Minus& node) { return collect(*node.left); }
  VariableSet of(const Filter& node) { return collect(*node.inner); }
  // A variable graph name is added in both modes, since matching inside the graph binds it.
  VariableSet of(const Graph& node) {
    VariableSet out = collect(*node.inner);
    add_position(node.name, out);
    return out;
  }
  // BIND counts only as possible, because an expression that fails to evaluate leaves the variable
  // unbound.
  VariableSet of(const Extend& node) {
    VariableSet out = collect(*node.inner);
    if (!certain_) out.insert(node.variable.name);
    return out;
  }
  // A column is certain only when no row leaves it undefined. Example: rows (1, UNDEF) and (2, 3)
  // over ?x ?y give certain {?x} and possible {?x, ?y}. With zero rows all_of is true, so every
  // column counts as certain.
  VariableSet of(const Values& node) {
    VariableSet out;
    for (std::size_t column = 0; column < node.variables.size(); ++column) {
      const bool everywhere = std::ranges::all_of(
          node.rows, [column](const auto& row) { return row[column].has_value(); });
      if (!certain_ || everywhere) out.insert(node.variables[column].name);
    }
    return out;
  }
  // In certain mode a SERVICE contributes nothing, whatever its inner pattern binds.
  VariableSet of(const Service& node) { return certain_ ? VariableSet{} : collect(*node.inner); }
  VariableSet of(const OrderBy& node) { return collect(*node.inner); }
  VariableSet of(const Distinct& node) { return collect(*node.inner); }
  VariableSet of(const Reduced& node) { return collect(*node.inner); }
  VariableSet of(const Slice& node) { return collect(*node.inner); }
  // A projected name survives only if the inner pattern binds it, so projecting an unused name
  // adds nothing.
  VariableSet of(const Project& node) {
    VariableSet projected;
    for (const auto& variable : node.variables) projected.insert(variable.name);
    return intersection(projected, collect(*node.inner));
  }
  // Grouping yields no certain variables here. The possible ones are plain-variable keys and each
  // aggregate's target; keys that are other expressions add nothing.
  VariableSet of(const Group& node) {
    VariableSet out;
    if (certain_) return out;
    for (const auto& key : node.keys) {
      if (const auto* variable = std::get_if<Variable>(&key.value)) out.insert(variable->name);
    }
    for (const auto& binding : node.aggregates) out.insert(binding.variable.name);
    return out;
  }

  bool certain_;
  const rdf::StackGuard& stack_;
  // Set by the first short-stack check; collected reads it to throw the partial set away.
  bool exhausted_ = false;
};

// A partial set would be wrong in either mode, so any exhaustion turns the whole result into
// nullopt.
std::optional<VariableSet> collected(bool certain, const GraphPattern& pattern,
                                     const rdf::StackGuard& stack) {
  Collector collector(certain, stack);
  VariableSet out = collector.collect(pattern);
  if (collector.exhausted()) return std::nullopt;
  return out;
}

// Declared ahead because it and collect_expression call each other through EXISTS.
bool collect_mentioned(const GraphPattern& pattern, const rdf::StackGuard& stack, VariableSet& out);

// False once the stack runs short.
bool collect_expression(const Expression& expression, const rdf::StackGuard& stack,
                        VariableSet& out) {
  if (stack.exhausted()) return false;
  return std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Variable>) {
          out.insert(node.name);
        } else if constexpr (std::is_same_v<Node, Exists>) {
          // The tested solution is substituted throughout the pattern, so its filters and
          // assignments read the outer variables as much as its triples do.
          return collect_mentioned(*node.pattern, stack, out);
        } else if constexpr (std::is_same_v<Node, Operation>) {
          // The first failure returns at once, leaving in out whatever was gathered so far; the
          // public callers then drop it.
          for (const auto& operand : node.operands) {
            if (!collect_expression(operand, stack, out)) return false;
          }
        } else if constexpr (!std::is_same_v<Node, rdf::Term>) {
          for (const auto& argument : node.arguments) {
            if (!collect_expression(argument, stack, out)) return false;
          }
        }
        return true;
      },
      expression.value);
}

// Every variable a pattern names, wherever it stands: triples, paths, graph names, assignments,
// projections, inline data, expressions and the patterns of EXISTS inside them.
bool collect_mentioned(const GraphPattern& pattern, const rdf::StackGuard& stack,
                       VariableSet& out) {
  if (stack.exhausted()) return false;
  const auto add = [&out](const TermPattern& position) { add_position(position, out); };
  // Only names the node holds outside expressions are added here. GROUP BY keys and all other
  // expressions go through the loop below, so a key that is a plain variable still lands in out.
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Bgp>) {
          for (const auto& triple : node.triples) {
            add(triple.subject);
            add(triple.predicate);
            add(triple.object);
          }
        } else if constexpr (std::is_same_v<Node, PathPattern>) {
          add(node.subject);
          add(node.object);
        } else if constexpr (std::is_same_v<Node, Graph> || std::is_same_v<Node, Service>) {
          add(node.name);
        } else if constexpr (std::is_same_v<Node, Extend>) {
          out.insert(node.variable.name);
        } else if constexpr (std::is_same_v<Node, Values> || std::is_same_v<Node, Project>) {
          for (const auto& variable : node.variables) out.insert(variable.name);
        } else if constexpr (std::is_same_v<Node, Group>) {
          for (const auto& binding : node.aggregates) out.insert(binding.variable.name);
        }
      },
      pattern.value);
  // The && short-circuits, so after the first exhausted walk the remaining expressions and
  // children are not visited.
  bool complete = true;
  for_each_expression(pattern, [&](const Expression& expression) {
    complete = complete && collect_expression(expression, stack, out);
  });
  for_each_child_pattern(pattern, [&](const GraphPattern& child) {
    complete = complete && collect_mentioned(child, stack, out);
  });
  return complete;
}

}  // namespace

// This and certain_variables differ only in the Collector's mode.
std::optional<VariableSet> possible_variables(const GraphPattern& pattern,
                                              const rdf::StackGuard& stack) {
  return collected(false, pattern, stack);
}

std::optional<VariableSet> certain_variables(const GraphPattern& pattern,
                                             const rdf::StackGuard& stack) {
  return collected(true, pattern, stack);
}

std::optional<VariableSet> mentioned_variables(const GraphPattern& pattern,
                                               const rdf::StackGuard& stack) {
  VariableSet out;
  if (!collect_mentioned(pattern, stack, out)) return std::nullopt;
  return out;
}

std::optional<VariableSet> expression_variables(const Expression& expression,
                                                const rdf::StackGuard& stack) {
  VariableSet out;
  if (!collect_expression(expression, stack, out)) return std::nullopt;
  return out;
}

// An empty part is a subset of anything. Hash lookups keep the cost linear in the size of part.
bool is_subset(const VariableSet& part, const VariableSet& whole) {
  return std::ranges::all_of(part, [&whole](const auto& name) { return whole.contains(name); });
}

// An empty a never intersects.
bool intersects(const VariableSet& a, const VariableSet& b) {
  return std::ranges::any_of(a, [&b](const auto& name) { return b.contains(name); });
}

}  // namespace query
