/*
 * Applies the rules of shapes to a dataset, adding the triples they infer. Shapes are taken in the
 * compiled order and kept only when they have rules and the use_shapes selection walks them. Each
 * such shape runs its active rules in passes, and repeats while a pass added a triple and
 * iterate_rules is set, up to max_rule_iterations passes. A rule gathers its triples from every
 * focus node first and inserts them afterwards. Data with named graphs is expanded on a copy of
 * its union view, and the additions are then committed back.
 */
#include "engine/execute/rule_expansion.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "engine/execute/constraint_evaluation.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/execute/shape_selection.hpp"
#include "engine/execute/target_questions.hpp"
#include "engine/graph/union_view.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace engine::execute {

namespace {

// An inferred triple held as whole terms, so the same triple from several focus nodes, or from
// both a triple rule and a query, is inserted once.
struct TripleKey {
  rdf::Term subject, predicate, object;
  friend bool operator==(const TripleKey&, const TripleKey&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const TripleKey& t) {
    return H::combine(std::move(h), t.subject, t.predicate, t.object);
  }
};
using NewTriples = rdf::HashSet<TripleKey>;

// Every combination of a subject, a predicate and an object of the three outputs, subjects
// outermost; the first term that cannot stand in its place fails the expansion.
Result<void> add_combinations(const rdf::HashSet<rdf::Term>& subjects,
                              const rdf::HashSet<rdf::Term>& predicates,
                              const rdf::HashSet<rdf::Term>& objects, NewTriples& out) {
  // For example, 2 subjects, 1 predicate and 3 objects give 6 triples. The checks run in the
  // innermost loop, so when any set is empty nothing is added and no term is checked.
  for (const rdf::Term& subject : subjects) {
    for (const rdf::Term& predicate : predicates) {
      for (const rdf::Term& object : objects) {
        if (subject.is_literal()) {
          return fail(Error::invalid("Expected a shape IRI or blank node, got " +
                                     rdf::to_ntriples(subject)));
        }
        VB_TRY(constraints::named(predicate, "TripleRule predicate"));
        out.insert({subject, predicate, object});
      }
    }
  }
  return {};
}

// One rule of a shape over every focus node; true when it added a triple the data lacked.
Result<bool> run_rule(const CompiledShapes& compiled, std::size_t shape, const compile::Rule& rule,
                      rdf::Dataset& working, const Options& options, Evaluation& evaluation,
                      graph::ShapesBlankNodes& blank_nodes, MatchAllowance& matching) {
  // Bound afresh for every rule: the rules before it may have added triples.
  RunData run(compiled, working, blank_nodes, matching);
  // Focus nodes come from the shape's targets together with the options' focus-node and shape
  // choices, as ids of this run.
  const std::vector<rdf::TermId> focus =
      VB_TRY(selected_focus_ids(compiled.shapes()[shape].targets, run, options));
  // A filter shape accepts a candidate when evaluating it alone yields no results; the candidate
  // is interned into the run first.
  const auto filter = [&](std::size_t filter_shape, rdf::TermView candidate) -> Result<bool> {
    std::vector<Violation> results;
    const rdf::TermId single[] = {run.intern(candidate)};
    VB_TRY(evaluate_batch(filter_shape, single, run, results, evaluation));
    return results.empty();
  };
  NewTriples inferred;
  for (rdf::TermId node : focus) {
    std::vector<Violation> violations;
    for (std::size_t condition : rule.conditions) {
      // Every condition is evaluated even after one has failed, and any violation skips the node's
      // triples and queries.
      VB_TRY(evaluation.with_batch(std::nullopt, [&] {
        return evaluate_inner(condition, node, run, violations, evaluation);
      }));
    }
    if (!violations.empty()) continue;
    const rdf::Term focus_term = run.term(node);
    if (rule.triple) {
      const compile::Rule::Triple& triple = *rule.triple;
      const auto subjects = VB_TRY(
          triple.subject.evaluate(focus_term, working, compiled.functions(), filter, matching));
      const auto predicates = VB_TRY(
          triple.predicate.evaluate(focus_term, working, compiled.functions(), filter, matching));
      const auto objects = VB_TRY(
          triple.object.evaluate(focus_term, working, compiled.functions(), filter, matching));
      VB_TRY(add_combinations(subjects, predicates, objects, inferred));
    }
    for (const NativeQuery& query : rule.queries) {
      // Each query runs once per focus node with this bound to the node. A result that is not a
      // triple stream fails, and so does the first failing item.
      NativeBound bound = query.prepare(compiled.functions(), working, matching);
      bound.bind(query::Variable{"this"}, focus_term);
      query::QueryResults results = VB_TRY(std::move(bound).execute());
      auto* triples = std::get_if<query::Triples>(&results);
      if (!triples) return fail(Error::invalid("SPARQL rule did not return CONSTRUCT triples"));
      while (auto item = triples->next()) {
        if (!*item) return fail(Error::query(std::move(item->error())));
        const rdf::QuadView& quad = **item;
        inferred.insert(
            {rdf::Term(quad.subject), rdf::Term(quad.predicate), rdf::Term(quad.object)});
      }
    }
  }
  // Inserting only after all focus nodes keeps a rule's own triples from changing the nodes it has
  // yet to reach in this run. The insert comes before `|| changed`, so short-circuiting never
  // skips it.
  bool changed = false;
  for (const TripleKey& triple : inferred) {
    changed = working.insert(
                  rdf::QuadView{triple.subject, triple.predicate, triple.object, std::nullopt}) ||
              changed;
  }
  return changed;
}

Result<std::vector<std::string>> expand_rules_inner(const CompiledShapes& compiled,
                                                    rdf::Dataset& working, const Options& options,
                                                    graph::ShapesBlankNodes& blank_nodes,
                                                    MatchAllowance& matching, OutputBound& output) {
  // With zero, the limit check would fail before the first pass.
  if (options.max_rule_iterations == 0) {
    return fail(Error::invalid("max_rule_iterations must be positive"));
  }
  Evaluation evaluation(options.max_validation_depth, output);
  const ShapeSelection selection(options.use_shapes);
  // A later shape's rules see the triples added by the shapes before it.
  for (std::size_t index : compiled.order()) {
    const Shape& shape = compiled.shapes()[index];
    if (shape.rules.empty() || !selection.walks(shape.node)) continue;
    std::uint64_t passes = 0;
    bool changed = true;
    // With a limit of 3, passes 1 and 2 may add triples if pass 3 adds none. If pass 3 also adds,
    // the check before a fourth pass fails.
    while (changed) {
      if (passes == options.max_rule_iterations) {
        return fail(Error::runtime("Rule iteration limit (" +
                                   std::to_string(options.max_rule_iterations) + ") exceeded for " +
                                   rdf::to_ntriples(shape.node)));
      }
      ++passes;
      changed = false;
      for (const compile::Rule& rule : shape.rules) {
        if (rule.deactivated) continue;
        const bool added = VB_TRY(
            run_rule(compiled, index, rule, working, options, evaluation, blank_nodes, matching));
        changed = changed || added;
      }
      // Without iteration, each shape gets exactly one pass whether or not it changed anything.
      if (!options.iterate_rules) break;
    }
  }
  // The output bound is checked once, after every shape has run.
  VB_TRY(evaluation.bound_kept());
  return std::move(evaluation.warnings());
}

}  // namespace

Result<std::vector<std::string>> expand_rules(const CompiledShapes& compiled, rdf::Dataset& data,
                                              const Options& options, MatchAllowance& matching,
                                              OutputLimits limits) {
  // Starts a fresh blank-node mapping for the shapes graph and a fresh output bound, both for this
  // call only.
  graph::ShapesBlankNodes blank_nodes(compiled.shapes_graph());
  OutputBound output(limits);
  return expand_rules(compiled, data, options, blank_nodes, matching, output);
}

Result<std::vector<std::string>> expand_rules(const CompiledShapes& compiled, rdf::Dataset& data,
                                              const Options& options,
                                              graph::ShapesBlankNodes& blank_nodes,
                                              MatchAllowance& matching, OutputBound& output) {
  // Without named graphs, the rules write straight into the data.
  if (data.named_graphs_size() == 0) {
    return expand_rules_inner(compiled, data, options, blank_nodes, matching, output);
  }
  // The rules see the union view; commit_additions gets the data, the unexpanded view and the
  // expanded copy.
  const rdf::Dataset union_view = graph::with_union(data);
  rdf::Dataset working = union_view;
  std::vector<std::string> messages =
      VB_TRY(expand_rules_inner(compiled, working, options, blank_nodes, matching, output));
  graph::commit_additions(data, union_view, working);
  return messages;
}

}  // namespace engine::execute
