/*
 * Turns an optimised algebra query into a plan::Plan. Planner walks the pattern tree recursively,
 * interning each variable name as a row slot and each term as a constant index, in first-seen
 * order. It also sets accepts_bindings and push_right from the possible, certain and mentioned
 * variable sets of subtrees. If the thread's stack runs short anywhere, the walk stops,
 * exhausted() reports it, and make_plan returns the plan with only a failure message. Otherwise
 * make_plan then adds the projection, CONSTRUCT template, DESCRIBE targets and dataset graphs,
 * reusing the same slot and constant tables.
 */
#include "query/planner.hpp"

#include <utility>

#include "query/optimizer.hpp"
#include "query/variable_sets.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/stack_guard.hpp"

namespace query {

namespace {

using plan::Slot;

// Translates recursively. Once the thread's stack runs short it stops descending and the plan it
// gives is incomplete; `exhausted` tells.
class Planner {
 public:
  // Holds a reference to the plan, which must outlive the Planner; slots and constants are
  // appended to it as they are met.
  explicit Planner(plan::Plan& plan) : plan_(plan) {}

  bool exhausted() const { return exhausted_; }

  Slot slot(const std::string& name) {
    // The first sighting takes the next index: ?x, ?y, ?x give slots 0, 1, 0, keeping slots_ and
    // slot_names in step.
    const auto [it, inserted] = slots_.try_emplace(name, plan_.slot_names.size());
    if (inserted) plan_.slot_names.push_back(name);
    return it->second;
  }

  std::uint32_t constant(const rdf::Term& term) {
    // Same scheme as slot(): equal terms share one index in plan_.constants.
    const auto [it, inserted] = constants_.try_emplace(term, plan_.constants.size());
    if (inserted) plan_.constants.push_back(term);
    return it->second;
  }

  // Blank nodes of a WHERE clause act as variables that no solution reports.
  plan::Position position(const TermPattern& pattern) {
    if (const auto* variable = std::get_if<Variable>(&pattern)) {
      return {true, slot(variable->name)};
    }
    const auto& term = std::get<rdf::Term>(pattern);
    // The "_:" prefix maps each blank-node label to one slot across the whole WHERE clause.
    if (term.is_blank()) return {true, slot("_:" + term.value())};
    return {false, constant(term)};
  }

  plan::Position template_position(const TermPattern& pattern) {
    if (const auto* term = std::get_if<rdf::Term>(&pattern); term && term->is_blank()) {
      // The "_t:" prefix keeps a template label apart from the same label in the WHERE clause.
      const Slot s = slot("_t:" + term->value());
      // Each template blank slot is listed once, in first-seen order.
      if (template_blank_slots_.insert(s).second) plan_.template_blank_slots.push_back(s);
      return {true, s};
    }
    return position(pattern);
  }

  plan::Path path(const PropertyPath& path) {
    // Once the stack runs short a default node stands in and exhausted_ stays set, so the caller
    // discards the tree.
    if (out_of_stack()) return {};
    return std::visit([this](const auto& node) { return path_node(node); }, path.value);
  }

  plan::Expression expression(const Expression& expression) {
    if (out_of_stack()) return {};
    return std::visit([this](const auto& node) { return expression_node(node); }, expression.value);
  }

  plan::Pattern pattern(const GraphPattern& pattern, const VariableSet& incoming) {
    if (out_of_stack()) return {};
    return std::visit([&](const auto& node) { return pattern_node(node, incoming); },
                      pattern.value);
  }

 private:
  bool out_of_stack() {
    // Sticky: after one shortage every later call also reports exhaustion.
    exhausted_ = exhausted_ || stack_.exhausted();
    return exhausted_;
  }

  // The variable sets of a subtree; empty, with the plan marked incomplete, when the stack ran
  // short.
  VariableSet possible(const GraphPattern& pattern) {
    return known(possible_variables(pattern, stack_));
  }
  VariableSet certain(const GraphPattern& pattern) {
    return known(certain_variables(pattern, stack_));
  }
  VariableSet mentioned(const GraphPattern& pattern) {
    return known(mentioned_variables(pattern, stack_));
  }
  VariableSet read_by(const Expression& expression) {
    return known(expression_variables(expression, stack_));
  }
  VariableSet known(std::optional<VariableSet> set) {
    // A nullopt set means the computation ran short of stack; the plan is marked incomplete and
    // the empty set only keeps the walk going.
    if (!set) exhausted_ = true;
    return set ? std::move(*set) : VariableSet{};
  }

  // A predicate keeps just the index of its IRI in the constant table.
  plan::Path path_node(const rdf::Term& iri) { return {plan::PathPredicate{constant(iri)}}; }
  plan::Path path_node(const PathInverse& node) { return {plan::PathInverse{path(*node.path)}}; }
  plan::Path path_node(const PathSequence& node) {
    return {plan::PathSequence{path(*node.left), path(*node.right)}};
  }
  plan::Path path_node(const PathAlternative& node) {
    return {plan::PathAlternative{path(*node.left), path(*node.right)}};
  }
  plan::Path path_node(const PathRepetition& node) {
    return {plan::PathRepetition{node.kind, path(*node.path)}};
  }
  plan::Path path_node(const PathNegatedSet& node) {
    plan::PathNegatedSet out;
    for (const auto& iri : node.iris) out.constants.push_back(constant(iri));
    return {std::move(out)};
  }

  std::vector<plan::Expression> expressions(const std::vector<Expression>& list) {
    std::vector<plan::Expression> out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(expression(item));
    return out;
  }
  plan::Expression expression_node(const Variable& variable) {
    return {plan::SlotRef{slot(variable.name)}};
  }
  plan::Expression expression_node(const rdf::Term& term) {
    return {plan::ConstantRef{constant(term)}};
  }
  plan::Expression expression_node(const Operation& node) {
    return {plan::Operation{node.op, expressions(node.operands)}};
  }
  plan::Expression expression_node(const FunctionCall& node) {
    return {plan::FunctionCall{node.iri, expressions(node.arguments)}};
  }
  plan::Expression expression_node(const Regex& node) {
    return {plan::Regex{expressions(node.arguments)}};
  }
  plan::Expression expression_node(const Replace& node) {
    return {plan::Replace{expressions(node.arguments)}};
  }
  plan::Expression expression_node(const Exists& node) {
    // The EXISTS pattern is optimised as a copy, leaving the query's tree untouched, and planned
    // with no incoming variables.
    GraphPattern inner = *node.pattern;
    optimise(inner);
    return {plan::Exists{pattern(inner, {})}};
  }

  static plan::Pattern made(auto node, bool accepts) {
    plan::Pattern out{std::move(node)};
    out.accepts_bindings = accepts;
    return out;
  }

  // BGPs always accept pushed bindings; the incoming set is not needed.
  plan::Pattern pattern_node(const Bgp& node, const VariableSet&) {
    plan::Bgp out;
    for (const auto& triple : node.triples) {
      out.triples.push_back(
          {position(triple.subject), position(triple.predicate), position(triple.object)});
    }
    return made(std::move(out), true);
  }
  plan::Pattern pattern_node(const PathPattern& node, const VariableSet&) {
    return made(plan::PathPattern{position(node.subject), path(node.path), position(node.object)},
                true);
  }
  plan::Pattern pattern_node(const Join& node, const VariableSet& incoming) {
    plan::Pattern left = pattern(*node.left, incoming);
    // The right side may see what the outer solution binds plus anything the left side might bind.
    VariableSet right_incoming = incoming;
    right_incoming.merge(possible(*node.left));
    plan::Pattern right = pattern(*node.right, right_incoming);
    // The right side is evaluated per left solution exactly when it accepts bindings; the join
    // accepts them if its left side does.
    const bool push = right.accepts_bindings;
    const bool accepts = left.accepts_bindings;
    return made(plan::Join{std::move(left), std::move(right), push}, accepts);
  }
  plan::Pattern pattern_node(const LeftJoin& node, const VariableSet& incoming) {
    plan::Pattern left = pattern(*node.left, incoming);
    VariableSet right_incoming = incoming;
    right_incoming.merge(possible(*node.left));
    plan::Pattern right = pattern(*node.right, right_incoming);
    VariableSet outside = possible(*node.right);
    if (node.condition) outside.merge(read_by(*node.condition));
    VariableSet reached;
    // reached holds the incoming variables that the right side or the condition could read.
    for (const auto& name : incoming) {
      if (outside.contains(name)) reached.insert(name);
    }
    // Pushing is allowed only when each reached variable is bound in every left solution; with ?x
    // only sometimes bound on the left, a pushed ?x would change which right solutions match.
    const bool accepts = left.accepts_bindings && is_subset(reached, certain(*node.left));
    const bool push = right.accepts_bindings;
    std::optional<plan::Expression> condition;
    if (node.condition) condition = expression(*node.condition);
    return made(plan::LeftJoin{std::move(left), std::move(right), std::move(condition), push},
                accepts);
  }
  plan::Pattern pattern_node(const Union& node, const VariableSet& incoming) {
    plan::Pattern left = pattern(*node.left, incoming);
    plan::Pattern right = pattern(*node.right, incoming);
    // Both branches get the same bindings, so both must accept them.
    const bool accepts = left.accepts_bindings && right.accepts_bindings;
    return made(plan::Union{std::move(left), std::move(right)}, accepts);
  }
  plan::Pattern pattern_node(const Lateral& node, const VariableSet& incoming) {
    plan::Pattern left = pattern(*node.left, incoming);
    // The right side is planned with no incoming variables, since it is evaluated per left
    // solution anyway.
    plan::Pattern right = pattern(*node.right, {});
    // The right side sees every variable of the left solution, those pushed in too, wherever it
    // names them, in its filters as much as in its triples.
    const bool accepts = left.accepts_bindings && !intersects(incoming, mentioned(*node.right));
    return made(plan::Lateral{std::move(left), std::move(right)}, accepts);
  }
  plan::Pattern pattern_node(const Filter& node, const VariableSet& incoming) {
    plan::Pattern inner = pattern(*node.inner, incoming);
    const VariableSet needs = read_by(node.condition);
    const VariableSet certain = this->certain(*node.inner);
    // A filter over a BGP whose variables all occur in every BGP solution is folded into the BGP
    // with the slots it reads, and the Filter node disappears: FILTER(?o > 3) over ?s :p ?o.
    if (auto* bgp = std::get_if<plan::Bgp>(&inner.value); bgp && is_subset(needs, certain)) {
      bgp->filters.push_back(expression(node.condition));
      std::vector<Slot>& reads = bgp->filter_slots.emplace_back();
      for (const auto& name : needs) reads.push_back(slot(name));
      return inner;
    }
    // Otherwise the Filter stays, and it accepts bindings only if the condition reads no incoming
    // variable the inner pattern may leave unbound.
    const bool accepts = inner.accepts_bindings && reaches_only_certain(incoming, needs, certain);
    return made(plan::Filter{expression(node.condition), std::move(inner)}, accepts);
  }
  plan::Pattern pattern_node(const Graph& node, const VariableSet& incoming) {
    plan::Pattern inner = pattern(*node.inner, incoming);
    const bool accepts = inner.accepts_bindings;
    return made(plan::Graph{position(node.name), std::move(inner)}, accepts);
  }
  plan::Pattern pattern_node(const Extend& node, const VariableSet& incoming) {
    plan::Pattern inner = pattern(*node.inner, incoming);
    const bool accepts =
        inner.accepts_bindings &&
        reaches_only_certain(incoming, read_by(node.expression), certain(*node.inner));
    // True only when the inner node was itself planned as an Extend, as in two consecutive BINDs.
    const bool same_solution = std::holds_alternative<plan::Extend>(inner.value);
    return made(plan::Extend{std::move(inner), slot(node.variable.name),
                             expression(node.expression), same_solution},
                accepts);
  }
  plan::Pattern pattern_node(const Minus& node, const VariableSet& incoming) {
    plan::Pattern left = pattern(*node.left, incoming);
    // The right side is planned with no incoming variables, since only its matches are compared.
    plan::Pattern right = pattern(*node.right, {});
    // Incoming variables that the right side might bind must be bound in every left solution, or
    // pushing them would change what MINUS removes.
    const bool accepts = left.accepts_bindings &&
                         reaches_only_certain(incoming, possible(*node.right), certain(*node.left));
    return made(plan::Minus{std::move(left), std::move(right)}, accepts);
  }
  plan::Pattern pattern_node(const Values& node, const VariableSet&) {
    plan::Values out;
    for (const auto& variable : node.variables) out.slots.push_back(slot(variable.name));
    for (const auto& row : node.rows) {
      std::vector<std::uint32_t>& cells = out.rows.emplace_back();
      // UNDEF cells become kUndef instead of a constant index.
      for (const auto& cell : row) cells.push_back(cell ? constant(*cell) : plan::kUndef);
    }
    return made(std::move(out), true);
  }
  plan::Pattern pattern_node(const Service& node, const VariableSet&) {
    // Only the SILENT flag is carried into the plan, and the node never accepts bindings.
    return made(plan::Service{node.silent}, false);
  }
  plan::Pattern pattern_node(const OrderBy& node, const VariableSet&) {
    // Solution modifiers and grouping plan their inner pattern from no incoming variables and
    // never accept bindings.
    plan::OrderBy out{pattern(*node.inner, {}), {}};
    for (const auto& condition : node.conditions) {
      out.conditions.push_back({expression(condition.expression), condition.descending});
    }
    return made(std::move(out), false);
  }
  plan::Pattern pattern_node(const Project& node, const VariableSet&) {
    plan::Project out{pattern(*node.inner, {}), {}};
    for (const auto& variable : node.variables) out.slots.push_back(slot(variable.name));
    return made(std::move(out), false);
  }
  plan::Pattern pattern_node(const Distinct& node, const VariableSet&) {
    return made(plan::Distinct{pattern(*node.inner, {})}, false);
  }
  plan::Pattern pattern_node(const Reduced& node, const VariableSet&) {
    return made(plan::Reduced{pattern(*node.inner, {})}, false);
  }
  plan::Pattern pattern_node(const Slice& node, const VariableSet&) {
    return made(plan::Slice{pattern(*node.inner, {}), node.offset, node.limit}, false);
  }
  plan::Pattern pattern_node(const Group& node, const VariableSet&) {
    plan::Group out{pattern(*node.inner, {}), {}, {}};
    for (const auto& key : node.keys) {
      std::optional<Slot> key_slot;
      // A key that is a plain variable also gets the slot the group binds it to.
      if (const auto* variable = std::get_if<Variable>(&key.value)) key_slot = slot(variable->name);
      out.keys.push_back({expression(key), key_slot});
    }
    for (const auto& binding : node.aggregates) {
      const Aggregate& aggregate = binding.aggregate;
      std::optional<plan::Expression> argument;
      if (aggregate.argument) argument = expression(*aggregate.argument);
      // The aggregate's result slot is the variable after AS; an absent argument stays nullopt.
      out.aggregates.push_back({slot(binding.variable.name), aggregate.function, aggregate.distinct,
                                std::move(argument), aggregate.separator});
    }
    return made(std::move(out), false);
  }

  // Outer bindings may be pushed into a pattern whose expressions read them only where the
  // pattern itself binds them in every solution; anywhere else they would change the result.
  static bool reaches_only_certain(const VariableSet& incoming, const VariableSet& read,
                                   const VariableSet& certain) {
    // With incoming {?x, ?y}, read {?x} and certain {?x} the answer is true; with certain empty it
    // is false.
    for (const auto& name : incoming) {
      if (read.contains(name) && !certain.contains(name)) return false;
    }
    return true;
  }

  // The plan being filled.
  plan::Plan& plan_;
  // Consulted before each recursive step and passed to the variable-set helpers.
  rdf::StackGuard stack_;
  // Set on the first stack shortage and never cleared.
  bool exhausted_ = false;
  // Name to slot, mirroring plan_.slot_names.
  rdf::HashMap<std::string, Slot> slots_;
  // Term to constant index, mirroring plan_.constants.
  rdf::HashMap<rdf::Term, std::uint32_t> constants_;
  // Template blank slots already listed in plan_.template_blank_slots.
  rdf::HashSet<Slot> template_blank_slots_;
};

// Looks through any number of Slice, Distinct, Reduced and OrderBy wrappers for a Project;
// anything else, a Group for example, gives nullptr.
const GraphPattern* find_projection(const GraphPattern& pattern) {
  const GraphPattern* node = &pattern;
  while (true) {
    if (const auto* slice = std::get_if<Slice>(&node->value)) {
      node = &*slice->inner;
    } else if (const auto* distinct = std::get_if<Distinct>(&node->value)) {
      node = &*distinct->inner;
    } else if (const auto* reduced = std::get_if<Reduced>(&node->value)) {
      node = &*reduced->inner;
    } else if (const auto* order = std::get_if<OrderBy>(&node->value)) {
      node = &*order->inner;
    } else {
      return std::holds_alternative<Project>(node->value) ? node : nullptr;
    }
  }
}

}  // namespace

plan::Plan make_plan(Query query) {
  // The query is taken by value, so optimising rewrites only this copy.
  optimise(query.pattern);
  plan::Plan out;
  out.form = query.form;
  out.base_iri = query.base_iri;
  Planner planner(out);
  // The root pattern starts with no incoming variables.
  out.pattern = planner.pattern(query.pattern, {});
  if (planner.exhausted()) {
    // An exhausted plan is returned with its partial pattern and none of the parts below.
    out.failure = "the query is nested too deeply to plan on the thread's stack";
    return out;
  }
  // The projection comes from the optimised tree; with no Project on top it stays empty.
  if (const GraphPattern* project = find_projection(query.pattern)) {
    for (const auto& variable : std::get<Project>(project->value).variables) {
      // A projected variable the pattern never mentions gets a new slot here, so that row position
      // is never bound.
      out.projection.push_back(planner.slot(variable.name));
    }
  }
  // Template slots are interned after the pattern's, so they follow every WHERE slot.
  for (const auto& triple : query.construct_template) {
    out.construct_template.push_back({planner.template_position(triple.subject),
                                      planner.template_position(triple.predicate),
                                      planner.template_position(triple.object)});
  }
  for (const auto& target : query.describe_targets) {
    // DESCRIBE targets map like WHERE terms, so a variable or blank node becomes a slot.
    out.describe_targets.push_back(planner.position(target));
  }
  // Without a dataset both graph lists stay nullopt; with one, each IRI becomes a constant and an
  // empty list stays an empty vector.
  if (query.dataset) {
    auto graphs = [&planner](const std::vector<std::string>& iris) {
      std::vector<std::uint32_t> out;
      for (const auto& iri : iris) out.push_back(planner.constant(rdf::Term::iri(iri)));
      return out;
    };
    out.default_graphs = graphs(query.dataset->default_graphs);
    out.named_graphs = graphs(query.dataset->named_graphs);
  }
  return out;
}

}  // namespace query
