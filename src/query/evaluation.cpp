/*
 * Sets up one query run and routes pattern evaluation. The constructor interns the plan's
 * constants and the caller's bindings into term ids and resolves the default and named graph
 * lists. Ids of terms the dataset holds stay as they are, while terms made during the run go to an
 * arena whose ids carry a high bit. evaluate either passes the incoming row straight to dispatch
 * or, for patterns that cannot take bindings, runs the pattern against the scope's base row and
 * joins the results in joined_with. dispatch checks stop_descent, then hands each plan node kind
 * to its own generator.
 */
#include "query/evaluation.hpp"
#include "query/row.hpp"
#include "rdf/concat.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/vocabulary.hpp"

#include <random>

namespace query {

namespace {

// intern and term treat ids with this bit set as arena ids and all others as dataset ids.
constexpr TermId kArenaBit = 0x80000000u;

}  // namespace

Evaluation::Evaluation(std::shared_ptr<const plan::Plan> plan, const rdf::Dataset& dataset,
                       std::shared_ptr<const ExtensionFunctions> functions,
                       std::span<const std::pair<std::uint32_t, rdf::Term>> bindings)
    : plan_(std::move(plan)), dataset_(dataset), functions_(std::move(functions)) {
  function_context_.base_iri = plan_->base_iri;
  constants_.reserve(plan_->constants.size());
  // Each constant gets one id for the run, so constant() is an index lookup.
  for (const auto& term : plan_->constants) constants_.push_back(intern(term));
  // After every constant is interned: the views stay valid while the dictionaries grow.
  for (TermId id : constants_) constant_views_.push_back(term(id));
  // Every slot starts unbound; the external bindings then overwrite their slots by index.
  initial_row_.assign(plan_->slot_names.size(), kUnbound);
  for (const auto& [slot, term] : bindings) initial_row_[slot] = intern(term);
  // Without a default-graph list in the plan, the default graph is the dataset's own default
  // graph; otherwise each listed constant's id is used.
  if (plan_->default_graphs) {
    for (std::uint32_t index : *plan_->default_graphs) default_graphs_.push_back(constant(index));
  } else {
    default_graphs_.push_back(rdf::kDefaultGraph);
  }
  // named_graphs_ stays disengaged when the plan lists none; when it is engaged, it holds exactly
  // the plan's listed graphs, even if there are none.
  if (plan_->named_graphs) {
    named_graphs_.emplace();
    for (std::uint32_t index : *plan_->named_graphs) named_graphs_->push_back(constant(index));
  }
}

TermId Evaluation::intern(rdf::TermView term) {
  // Looking in the dataset first keeps a stored term on its dataset id, so id equality stands for
  // term equality. A new term at arena index 5 gets id kArenaBit | 5.
  if (const auto id = dataset_.find(term)) return *id;
  return kArenaBit | arena_.intern(term);
}

rdf::TermView Evaluation::term(TermId id) const {
  // Clears the marker bit to get the arena's own index.
  return (id & kArenaBit) ? arena_.term(id & ~kArenaBit) : dataset_.term(id);
}

TermId Evaluation::fresh_blank_node() {
  // The prefix is drawn once per run; OR-ing with 1 keeps it nonzero, because zero means it has
  // not been drawn yet.
  if (fresh_prefix_ == 0) fresh_prefix_ = std::random_device{}() | 1;
  while (true) {
    // Labels have the form r<prefix>x<counter>; the counter grows on every attempt, so a label
    // taken in the dataset or arena is skipped and the next is tried.
    const std::string label = rdf::concat("r", fresh_prefix_, "x", fresh_counter_++);
    const rdf::TermView candidate = rdf::TermView::blank(label);
    if (!dataset_.find(candidate) && !arena_.find(candidate)) return intern(candidate);
  }
}

TermId Evaluation::count_term(std::size_t count) {
  // Inserts a placeholder 0 and interns only on first insertion, so count 3 builds
  // "3"^^xsd:integer once and later calls reuse its id.
  const auto [it, inserted] = count_terms_.try_emplace(count, 0);
  if (inserted) {
    it->second = intern(rdf::TermView::typed(std::to_string(count), rdf::vocab::kXsdInteger));
  }
  return it->second;
}

std::vector<TermId> Evaluation::graph_nodes(std::span<const TermId> graphs) const {
  // Collects subjects and objects, never predicates, from every quad of the given graphs. The hash
  // set drops repeats, and the vector keeps the order in which nodes are first seen.
  rdf::HashSet<TermId> seen;
  std::vector<TermId> nodes;
  const auto add = [&](TermId id) {
    if (seen.insert(id).second) nodes.push_back(id);
  };
  for (TermId graph : graphs) {
    dataset_.for_each({rdf::kAny, rdf::kAny, rdf::kAny, graph}, [&](const rdf::QuadIds& quad) {
      add(quad.s);
      add(quad.o);
    });
  }
  return nodes;
}

Generator<const Row*> Evaluation::evaluate(const plan::Pattern& pattern, const Row& input,
                                           Scope scope) {
  // Binding passes straight through when the pattern can use the input row, or when the input adds
  // nothing beyond the scope's base.
  if (pattern.accepts_bindings || input == *scope.base) return dispatch(pattern, input, scope);
  return joined_with(pattern, input, scope);
}

Generator<const Row*> Evaluation::joined_with(const plan::Pattern& pattern, const Row& input,
                                              Scope scope) {
  // One buffer is reused for every result, so each yielded pointer is valid only until the next
  // pull.
  Row merged;
  auto inner = dispatch(pattern, *scope.base, scope);
  while (const Row* row = inner.next()) {
    // merged is reset to the input before each merge; rows that merge_compatible rejects are
    // skipped.
    merged = input;
    if (merge_compatible(merged, *row)) co_yield &merged;
  }
}

bool Evaluation::stop_descent() {
  // An earlier error stops all further descent. Stack exhaustion is recorded through fail, which
  // keeps only the first error.
  if (error_) return true;
  if (!stack_.exhausted()) return false;
  fail(EvaluationError::message("the query is nested too deeply for the thread's stack"));
  return true;
}

Generator<const Row*> Evaluation::dispatch(const plan::Pattern& pattern, const Row& input,
                                           Scope scope) {
  // Returns a default-constructed generator instead of descending.
  if (stop_descent()) return {};
  return std::visit(
      [&](const auto& node) -> Generator<const Row*> {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::Bgp>) return bgp(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::PathPattern>) {
          return path_pattern(node, input, scope);
        }
        if constexpr (std::is_same_v<Node, plan::Join>) return join(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::LeftJoin>) return left_join(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Union>) return union_of(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Lateral>) return lateral(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Filter>) return filter(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Graph>) return graph(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Extend>) return extend(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Minus>) return minus(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Values>) return values(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Service>) return service(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::OrderBy>) return order_by(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Project>) return project(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Distinct>) return distinct(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Reduced>) return reduced(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Slice>) return slice(node, input, scope);
        if constexpr (std::is_same_v<Node, plan::Group>) return group(node, input, scope);
      },
      pattern.value);
}

}  // namespace query
