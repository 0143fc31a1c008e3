#include "engine/inference.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/graph/union_view.hpp"
#include "engine/inference/fixpoint.hpp"
#include "rdf/try.hpp"

namespace engine::inference {

namespace {

// The rule set of a mode; none for no inference.
Result<std::optional<RuleSet>> rule_set(std::string_view mode) {
  if (mode.empty() || mode == "none") return std::nullopt;
  if (mode == "rdfs") return RuleSet::Rdfs;
  if (mode == "owlrl") return RuleSet::OwlRl;
  if (mode == "both") return RuleSet::Both;
  return fail(Error::unsupported("inference: " + std::string(mode)));
}

// Runs the rules over a copy of the union view and hands each quad the run added to `commit`.
// The copy shares the union's term ids, so the two compare quads by id.
template <typename Commit>
Result<void> expand_union(const rdf::Dataset& dataset, RuleSet rules, Commit&& commit) {
  const rdf::Dataset before = graph::with_union(dataset);
  rdf::Dataset after = before;
  VB_TRY(saturate(after, rules));
  after.for_each({}, [&](const rdf::QuadIds& q) {
    if (!before.contains(q)) commit(after.quad(q));
  });
  return {};
}

}  // namespace

Result<void> expand_inner(rdf::Dataset& dataset, std::string_view mode) {
  auto rules = VB_TRY(rule_set(mode));
  if (!rules) return {};
  return saturate(dataset, *rules);
}

Result<void> expand(rdf::Dataset& dataset, std::string_view mode) {
  auto rules = VB_TRY(rule_set(mode));
  if (!rules) return {};
  if (dataset.named_graphs_size() == 0) return saturate(dataset, *rules);
  std::vector<rdf::Quad> added;
  VB_TRY(expand_union(dataset, *rules, [&](const rdf::QuadView& quad) {
    added.push_back(rdf::Quad{rdf::Term(quad.subject), rdf::Term(quad.predicate),
                              rdf::Term(quad.object), std::nullopt});
  }));
  for (const rdf::Quad& quad : added) dataset.insert(quad.view());
  return {};
}

Result<void> expand_into(rdf::Dataset& dataset, std::string_view mode, rdf::TermView destination) {
  auto rules = VB_TRY(rule_set(mode));
  if (!rules) return {};
  std::vector<rdf::Quad> added;
  VB_TRY(expand_union(dataset, *rules, [&](const rdf::QuadView& quad) {
    added.push_back(rdf::Quad{rdf::Term(quad.subject), rdf::Term(quad.predicate),
                              rdf::Term(quad.object), rdf::Term(destination)});
  }));
  for (const rdf::Quad& quad : added) dataset.insert(quad.view());
  return {};
}

}  // namespace engine::inference
