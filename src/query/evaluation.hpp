#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "query/error.hpp"
#include "query/functions/function_library.hpp"
#include "query/generator.hpp"
#include "query/plan.hpp"
#include "query/prepared_query.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/term_dictionary.hpp"

// The state of one query run and the evaluation of patterns and expressions over it.
namespace query {

using rdf::TermId;

// A solution under evaluation: one term id per slot of the plan.
using Row = std::vector<TermId>;
inline constexpr TermId kUnbound = 0xFFFFFFF0u;

// Where a pattern is evaluated: the solution that every part of it sees and the graphs it
// matches against. The externally bound variables and, inside EXISTS, the solution being tested
// stand for their terms throughout, sub-selects included (`everywhere`). LATERAL adds its left
// solution to the base of the right side only: a sub-select there sees the variables it
// projects and keeps the others to itself.
struct Scope {
  const Row* base = nullptr;
  const Row* everywhere = nullptr;
  std::span<const TermId> graphs;
};

class Evaluation {
 public:
  // What a condition decides: true, false, an expression error, or nothing because the operator
  // is no condition.
  enum class Verdict : std::uint8_t { False, True, Error, NotACondition };

  Evaluation(std::shared_ptr<const plan::Plan> plan, const rdf::Dataset& dataset,
             std::shared_ptr<const ExtensionFunctions> functions,
             std::span<const std::pair<std::uint32_t, rdf::Term>> bindings);

  const plan::Plan& plan() const { return *plan_; }
  const rdf::Dataset& dataset() const { return dataset_; }
  const Row& initial_row() const { return initial_row_; }
  Scope default_scope() const { return {&initial_row_, &initial_row_, default_graphs_}; }

  // Terms computed during the run live in an arena whose ids have the high bit set; a term the
  // dataset holds always keeps its dataset id, so equal terms have equal ids.
  TermId intern(rdf::TermView term);
  rdf::TermView term(TermId id) const;
  TermId constant(std::uint32_t index) const { return constants_[index]; }
  TermId position(const plan::Position& position, const Row& row) const {
    return position.is_slot ? row[position.index] : constants_[position.index];
  }
  TermId fresh_blank_node();
  // The xsd:integer of a count; counts repeat, so each is built and interned once per run.
  TermId count_term(std::size_t count);

  Generator<const Row*> evaluate(const plan::Pattern& pattern, const Row& input, Scope scope);
  // Empty for an expression error.
  std::optional<TermId> evaluate(const plan::Expression& expression, const Row& row, Scope scope);
  // The effective boolean value of an expression; errors count as false.
  bool holds(const plan::Expression& expression, const Row& row, Scope scope);

  // Marks the start of a new solution for BNODE(label), which names one blank node per solution.
  void next_solution() {
    if (!blank_labels_.empty()) blank_labels_.clear();
  }

  void fail(EvaluationError error) {
    if (!error_) error_ = std::move(error);
  }
  // Pattern, expression and path evaluation recurse as deep as the query's tree; they measure
  // the stack of the thread that pulls the solutions, so each pull starts by reading its bounds.
  void use_calling_thread_stack() { stack_ = rdf::StackGuard(); }
  const std::optional<EvaluationError>& error() const { return error_; }

 private:
  // Pattern evaluation.
  Generator<const Row*> bgp(const plan::Bgp& node, const Row& input, Scope scope);
  Generator<const Row*> path_pattern(const plan::PathPattern& node, const Row& input, Scope scope);
  // A path pattern with an end left open by the solution.
  Generator<const Row*> open_path_pattern(const plan::PathPattern& node, const Row& input,
                                          Scope scope);
  Generator<const Row*> join(const plan::Join& node, const Row& input, Scope scope);
  Generator<const Row*> left_join(const plan::LeftJoin& node, const Row& input, Scope scope);
  Generator<const Row*> union_of(const plan::Union& node, const Row& input, Scope scope);
  Generator<const Row*> lateral(const plan::Lateral& node, const Row& input, Scope scope);
  Generator<const Row*> filter(const plan::Filter& node, const Row& input, Scope scope);
  Generator<const Row*> graph(const plan::Graph& node, const Row& input, Scope scope);
  Generator<const Row*> extend(const plan::Extend& node, const Row& input, Scope scope);
  Generator<const Row*> minus(const plan::Minus& node, const Row& input, Scope scope);
  Generator<const Row*> values(const plan::Values& node, const Row& input, Scope scope);
  Generator<const Row*> service(const plan::Service& node, const Row& input, Scope scope);
  Generator<const Row*> order_by(const plan::OrderBy& node, const Row& input, Scope scope);
  Generator<const Row*> project(const plan::Project& node, const Row& input, Scope scope);
  Generator<const Row*> distinct(const plan::Distinct& node, const Row& input, Scope scope);
  Generator<const Row*> reduced(const plan::Reduced& node, const Row& input, Scope scope);
  Generator<const Row*> slice(const plan::Slice& node, const Row& input, Scope scope);
  Generator<const Row*> group(const plan::Group& node, const Row& input, Scope scope);
  // A pattern that cannot take outer bindings: evaluated on its own, then joined with `input`.
  Generator<const Row*> joined_with(const plan::Pattern& pattern, const Row& input, Scope scope);
  Generator<const Row*> dispatch(const plan::Pattern& pattern, const Row& input, Scope scope);

  // Property paths: the ends reached from `start`, forwards or backwards.
  void path_ends(const plan::Path& path, TermId start, bool forward, std::span<const TermId> graphs,
                 std::vector<TermId>& out);
  void closure(const plan::Path& path, TermId start, bool forward, bool include_start,
               std::span<const TermId> graphs, std::vector<TermId>& out);
  std::vector<TermId> graph_nodes(std::span<const TermId> graphs) const;
  // The terms a path can start from: those that begin its first step, or every term of the
  // graphs when it may be empty.
  std::vector<TermId> path_starts(const plan::Path& path, bool forward,
                                  std::span<const TermId> graphs);
  bool is_graph_node(TermId term, std::span<const TermId> graphs) const;
  // How often a path joins a term the graph does not hold to itself, by zero-length steps alone,
  // when `fixed_ends` of its two ends fix that term and the others are variables.
  std::size_t zero_length_count(const plan::Path& path, int fixed_ends);
  // How often a path pattern joins `subject` to `object`, `fixed_ends` of which the scope fixes.
  std::size_t path_count(const plan::PathPattern& node, TermId subject, TermId object,
                         int fixed_ends, std::span<const TermId> graphs);

  // Whether to go no deeper: an error ended the run, or the stack is nearly used up (which ends
  // it).
  bool stop_descent();

  // Expressions.
  std::optional<TermId> operation(const plan::Operation& node, const Row& row, Scope scope);
  std::optional<TermId> call(const plan::FunctionCall& node, const Row& row, Scope scope);
  std::optional<TermId> builtin(Operator op, const std::vector<plan::Expression>& operands,
                                const Row& row, Scope scope);
  // A function of its evaluated arguments, its value not interned.
  std::optional<rdf::Term> plain_function(const plan::Operation& node, const Row& row, Scope scope);
  std::optional<TermId> from_term(const std::optional<rdf::Term>& term);
  std::optional<TermId> regex_result(const std::optional<rdf::Term>& term);
  TermId boolean_id(bool value);
  // The value of an expression as a view of a stored term or of a part of one; views stay valid
  // for the run.
  std::optional<rdf::TermView> view(const plan::Expression& expression, const Row& row,
                                    Scope scope);
  std::optional<bool> boolean(const plan::Expression& expression, const Row& row, Scope scope);
  // The value of an operator whose value is a boolean (connectives, comparisons, term tests,
  // BOUND, IN), decided without building the boolean literal.
  Verdict condition(const plan::Operation& node, const Row& row, Scope scope);
  bool exists(const plan::Exists& node, const Row& row, Scope scope);
  std::optional<std::vector<rdf::TermView>> arguments(const std::vector<plan::Expression>& list,
                                                      const Row& row, Scope scope);

  // Join ordering of basic graph patterns, chosen once per run for each pattern and each set of
  // positions the incoming solution binds.
  const std::vector<std::size_t>& triple_order(const plan::Bgp& node, const Row& input,
                                               Scope scope);

  std::shared_ptr<const plan::Plan> plan_;
  const rdf::Dataset& dataset_;
  std::shared_ptr<const ExtensionFunctions> functions_;
  rdf::TermDictionary arena_;
  std::vector<TermId> constants_;
  std::vector<rdf::TermView> constant_views_;
  std::array<TermId, 2> boolean_ids_ = {kUnbound, kUnbound};
  Row initial_row_;
  std::vector<TermId> default_graphs_;
  std::optional<std::vector<TermId>> named_graphs_;
  FunctionContext function_context_;
  rdf::HashMap<std::string, TermId> blank_labels_;
  rdf::HashMap<std::size_t, TermId> count_terms_;
  // Path patterns with both ends bound, answered in one graph; at most kPathCountsKept of them,
  // so a run over millions of distinct pairs keeps its memory bounded.
  struct PathQuestion {
    const plan::PathPattern* node;
    TermId subject, object, graph;
    int fixed_ends;
    friend bool operator==(const PathQuestion&, const PathQuestion&) = default;
    template <typename H>
    friend H AbslHashValue(H h, const PathQuestion& q) {
      return H::combine(std::move(h), q.node, q.subject, q.object, q.graph, q.fixed_ends);
    }
  };
  static constexpr std::size_t kPathCountsKept = 1 << 16;
  rdf::HashMap<PathQuestion, std::size_t> path_counts_;
  // Held apart from the table: orders are referenced while nested patterns add their own.
  rdf::HashMap<std::pair<const plan::Bgp*, std::uint64_t>,
               std::unique_ptr<const std::vector<std::size_t>>>
      orders_;
  std::uint64_t fresh_counter_ = 0;
  std::uint64_t fresh_prefix_ = 0;
  rdf::StackGuard stack_;
  std::optional<EvaluationError> error_;
};

}  // namespace query
