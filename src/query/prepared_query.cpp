/*
 * Builds a query's plan once and runs it over a dataset, giving results that are computed only as
 * the caller pulls them. The constructor plans the query and, for plans with many slots, adds a
 * name-to-slot index that bind uses to map variables to slots. execute creates one RunState that
 * every result closure shares, so the evaluation and its root generator stay alive until the last
 * result object is dropped. SELECT and CONSTRUCT pull one solution per item, ASK pulls a single
 * solution, and DESCRIBE drains every solution before it returns any triple.
 */
#include "query/prepared_query.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "query/evaluation.hpp"
#include "query/planner.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

namespace query {

namespace {

// The state a lazy result sequence keeps alive: the run and its root generator.
struct RunState {
  Evaluation evaluation;
  Generator<const Row*> solutions;
  // Set once the sequence has ended or failed, so pull never resumes the generator again after
  // that.
  bool finished = false;

  RunState(std::shared_ptr<const plan::Plan> plan, const rdf::Dataset& dataset,
           std::shared_ptr<const ExtensionFunctions> functions,
           std::span<const std::pair<std::uint32_t, rdf::Term>> bindings)
      : evaluation(std::move(plan), dataset, std::move(functions), bindings) {
    // evaluation is declared before solutions, so it is fully built when the root generator is
    // started here; solutions is default-constructed first and then replaced.
    solutions = evaluation.evaluate(evaluation.plan().pattern, evaluation.initial_row(),
                                    evaluation.default_scope());
  }

  // The next solution; an error ends the sequence after it has been reported once.
  std::optional<std::expected<const Row*, EvaluationError>> pull() {
    if (finished) return std::nullopt;
    evaluation.use_calling_thread_stack();
    const Row* row = solutions.next();
    // The error is checked before the null row, so a failure that also ends the generator is
    // reported rather than looking like a normal end.
    if (evaluation.error()) {
      finished = true;
      return std::unexpected(*evaluation.error());
    }
    if (!row) {
      finished = true;
      return std::nullopt;
    }
    return row;
  }
};

// Variable names follow the plan's projection order, and each item lists its values in that same
// order.
Solutions select_results(std::shared_ptr<RunState> state) {
  const plan::Plan& plan = state->evaluation.plan();
  std::vector<Variable> variables;
  for (plan::Slot slot : plan.projection) variables.push_back({plan.slot_names[slot]});
  return Solutions(std::move(variables), [state]() -> Item<Solution> {
    auto row = state->pull();
    if (!row) return std::nullopt;
    const Row* values = VB_TRY(std::move(*row));
    Solution solution;
    for (plan::Slot slot : state->evaluation.plan().projection) {
      const TermId id = (*values)[slot];
      // A projected slot holding kUnbound becomes an empty optional, so an unbound variable shows
      // as an absent value rather than as a term.
      solution.values.push_back(id == kUnbound ? std::nullopt
                                               : std::optional(state->evaluation.term(id)));
    }
    return solution;
  });
}

// Equality and the Abseil hash hook let construct_results deduplicate instantiated triples by
// their ids.
struct TripleIds {
  TermId s, p, o;
  friend bool operator==(const TripleIds&, const TripleIds&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const TripleIds& t) {
    return H::combine(std::move(h), t.s, t.p, t.o);
  }
};

// Instances of the template, one solution at a time; instances that are no RDF triple (an
// unbound position, a literal subject, a predicate that is no IRI) are dropped.
Triples construct_results(std::shared_ptr<RunState> state) {
  // triples holds the current solution's new triples that are not yet returned, with next as the
  // read position; seen spans all solutions, so a triple produced again by a later solution is
  // returned only once.
  struct Pending {
    std::vector<TripleIds> triples;
    std::size_t next = 0;
    rdf::HashSet<TripleIds> seen;
  };
  auto pending = std::make_shared<Pending>();
  return Triples([state, pending]() -> Item<rdf::QuadView> {
    Evaluation& evaluation = state->evaluation;
    // Keeps pulling solutions while the latest one has added no new valid triple, so solutions
    // that only repeat earlier triples are skipped.
    while (pending->next == pending->triples.size()) {
      auto row = state->pull();
      if (!row) return std::nullopt;
      Row instance = *VB_TRY(std::move(*row));
      // New blank nodes are minted for each solution and written into a copy of its row, so
      // template blank nodes differ between solutions.
      for (plan::Slot slot : evaluation.plan().template_blank_slots) {
        instance[slot] = evaluation.fresh_blank_node();
      }
      pending->triples.clear();
      pending->next = 0;
      for (const auto& triple : evaluation.plan().construct_template) {
        const TripleIds ids{evaluation.position(triple.subject, instance),
                            evaluation.position(triple.predicate, instance),
                            evaluation.position(triple.object, instance)};
        if (ids.s == kUnbound || ids.p == kUnbound || ids.o == kUnbound) continue;
        // A literal subject or a predicate that is not an IRI cannot form an RDF triple, so that
        // instance is skipped.
        if (evaluation.term(ids.s).is_literal() || !evaluation.term(ids.p).is_iri()) continue;
        if (pending->seen.insert(ids).second) pending->triples.push_back(ids);
      }
    }
    const TripleIds ids = pending->triples[pending->next++];
    return rdf::QuadView{evaluation.term(ids.s), evaluation.term(ids.p), evaluation.term(ids.o),
                         std::nullopt};
  });
}

// The triples whose subject is a described resource, in the graphs the query reads.
std::expected<Triples, EvaluationError> describe_results(std::shared_ptr<RunState> state) {
  Evaluation& evaluation = state->evaluation;
  std::vector<TermId> resources;
  rdf::HashSet<TermId> seen;
  // Keeps the first occurrence of each resource in order; for DESCRIBE <a> ?x with ?x bound to <a>
  // and then <b>, resources becomes <a>, <b>.
  const auto add = [&](TermId id) {
    if (id != kUnbound && seen.insert(id).second) resources.push_back(id);
  };
  for (const auto& target : evaluation.plan().describe_targets) {
    if (!target.is_slot) add(evaluation.constant(target.index));
  }
  // Every solution is pulled before any triple is returned, so an error in any solution makes
  // execute itself fail.
  while (auto row = state->pull()) {
    const Row* values = VB_TRY(std::move(*row));
    for (const auto& target : evaluation.plan().describe_targets) {
      if (target.is_slot) add((*values)[target.index]);
    }
  }
  auto triples = std::make_shared<std::vector<rdf::QuadIds>>();
  const Scope scope = evaluation.default_scope();
  // Each resource is matched as a subject in every graph of the default scope; the graph is
  // dropped from the result, so the same triple found in two graphs is returned twice.
  for (TermId resource : resources) {
    for (TermId graph : scope.graphs) {
      evaluation.dataset().for_each({resource, rdf::kAny, rdf::kAny, graph},
                                    [&](const rdf::QuadIds& quad) { triples->push_back(quad); });
    }
  }
  auto next = std::make_shared<std::size_t>(0);
  return Triples([state, triples, next]() -> Item<rdf::QuadView> {
    if (*next == triples->size()) return std::nullopt;
    const rdf::QuadIds& quad = (*triples)[(*next)++];
    const Evaluation& evaluation = state->evaluation;
    return rdf::QuadView{evaluation.term(quad.s), evaluation.term(quad.p), evaluation.term(quad.o),
                         std::nullopt};
  });
}

}  // namespace

namespace {

// Few slots or bindings are searched faster than they are hashed or indexed; many are not.
constexpr std::size_t kSearchedAtMost = 16;

// The index is built only above kSearchedAtMost slots, the same threshold slot_of uses, so the two
// always agree on which lookup applies; try_emplace keeps the first slot of a repeated name,
// matching the first hit of the linear search.
plan::Plan with_slot_index(plan::Plan plan) {
  if (plan.slot_names.size() <= kSearchedAtMost) return plan;
  plan.slot_of_name.reserve(plan.slot_names.size());
  for (std::size_t slot = 0; slot < plan.slot_names.size(); ++slot) {
    plan.slot_of_name.try_emplace(plan.slot_names[slot], static_cast<plan::Slot>(slot));
  }
  return plan;
}

std::optional<plan::Slot> slot_of(const plan::Plan& plan, const std::string& name) {
  if (plan.slot_names.size() <= kSearchedAtMost) {
    const auto found = std::ranges::find(plan.slot_names, name);
    if (found == plan.slot_names.end()) return std::nullopt;
    return static_cast<plan::Slot>(found - plan.slot_names.begin());
  }
  const auto found = plan.slot_of_name.find(name);
  if (found == plan.slot_of_name.end()) return std::nullopt;
  return found->second;
}

}  // namespace

PreparedQuery::PreparedQuery(Query query)
    : plan_(std::make_shared<const plan::Plan>(with_slot_index(make_plan(std::move(query))))) {}

QueryForm PreparedQuery::form() const {
  return plan_->form;
}

void PreparedQuery::bind(const Variable& variable, rdf::Term term) {
  const std::optional<plan::Slot> slot = slot_of(*plan_, variable.name);
  if (!slot) return;
  // While there is no index and fewer than kSearchedAtMost bindings, a linear search is used; with
  // 16 bindings already present, the next call builds the index instead, and from then on the
  // index is always used.
  if (binding_of_slot_.empty() && bindings_.size() < kSearchedAtMost) {
    const auto bound = std::ranges::find(bindings_, *slot, &Binding::first);
    if (bound != bindings_.end()) {
      bound->second = std::move(term);
    } else {
      bindings_.emplace_back(*slot, std::move(term));
    }
    return;
  }
  if (binding_of_slot_.empty()) {
    // Sized by slot count with every entry kUnbound, then filled with the positions of the
    // bindings made so far.
    binding_of_slot_.assign(plan_->slot_names.size(), kUnbound);
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
      binding_of_slot_[bindings_[i].first] = static_cast<std::uint32_t>(i);
    }
  }
  std::uint32_t& binding = binding_of_slot_[*slot];
  if (binding != kUnbound) {
    bindings_[binding].second = std::move(term);
    return;
  }
  binding = static_cast<std::uint32_t>(bindings_.size());
  bindings_.emplace_back(*slot, std::move(term));
}

std::expected<QueryResults, EvaluationError> PreparedQuery::execute(
    const rdf::Dataset& dataset, std::shared_ptr<const ExtensionFunctions> functions) const {
  // A plan that failed during planning reports that failure on every execute, before any run state
  // is created.
  if (plan_->failure) return std::unexpected(EvaluationError::message(*plan_->failure));
  auto state = std::make_shared<RunState>(plan_, dataset, std::move(functions), bindings_);
  switch (plan_->form) {
    case QueryForm::Select:
      return select_results(std::move(state));
    case QueryForm::Ask: {
      // ASK needs one solution at most: an error from that pull becomes the result, and the answer
      // is true only when a solution arrived.
      auto row = state->pull();
      if (row) VB_TRY(std::move(*row));
      return QueryResults(row.has_value());
    }
    case QueryForm::Construct:
      return construct_results(std::move(state));
    case QueryForm::Describe: {
      return VB_TRY(describe_results(std::move(state)));
    }
  }
  // Reached only for a form value that matches none of the named cases.
  return std::unexpected(EvaluationError::message("unknown query form"));
}

}  // namespace query
