/*
 * Flattens a Path into an array of steps bound to one dataset, then walks it from focus nodes to
 * collect the nodes they reach. The constructor builds steps_ depth first through add_step and
 * reserve_children, with step 0 as the root and each step's children as a contiguous run of step
 * indices in children_. walk_ids dispatches on a step's kind and carries an inverse flag, which
 * each Inverse flips and which reverses the member order of sequences. Reached ids gather in a
 * hash set, so duplicates merge. value_ids and value_ids_into sort the result by text; values
 * first maps a term to its id.
 */
#include "engine/path/bound_path.hpp"

#include <type_traits>

#include "engine/graph/term_order.hpp"

namespace engine {

BoundPath::BoundPath(const Path& path, const rdf::Dataset& dataset)
    : dataset_(dataset), nullable_(path.nullable()) {
  add_step(path);
}

std::uint32_t BoundPath::add_step(const Path& path) {
  static_assert(std::is_same_v<
                std::variant_alternative_t<static_cast<std::size_t>(Kind::ZeroOrOne), Path::Form>,
                Path::ZeroOrOne>);
  // The step is addressed by index rather than by reference because the recursive add_step calls
  // below grow steps_ and may reallocate it.
  const auto index = static_cast<std::uint32_t>(steps_.size());
  steps_.push_back(Step{static_cast<Kind>(path.form().index())});
  std::visit(
      [&](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, Path::Predicate>) {
          // A predicate the dataset does not hold leaves predicate_known false, and walk_predicate
          // then reaches nothing through it.
          if (auto id = dataset_.find(form.iri)) {
            steps_[index].predicate_known = true;
            steps_[index].predicate = *id;
          }
        } else if constexpr (std::is_same_v<T, Path::Sequence> ||
                             std::is_same_v<T, Path::Alternative>) {
          reserve_children(index, form.members);
        } else {
          // Inverse and the three repetitions have one child. Its slot is pushed before the
          // recursion, so the child's own children come after it. The slot is kept as an index
          // because the call may reallocate children_.
          steps_[index].first_child = static_cast<std::uint32_t>(children_.size());
          steps_[index].child_count = 1;
          children_.push_back(0);
          const std::uint32_t slot = steps_[index].first_child;
          children_[slot] = add_step(*form.path);
        }
      },
      path.form());
  return index;
}

// Children of one step sit next to each other, so their slots are taken before the children add
// their own.
void BoundPath::reserve_children(std::uint32_t step, const std::vector<Path>& members) {
  const auto first = static_cast<std::uint32_t>(children_.size());
  steps_[step].first_child = first;
  steps_[step].child_count = static_cast<std::uint32_t>(members.size());
  // Resizing first makes the members' slots contiguous, and nested members append after them.
  // Writing through first + i after each call stays valid even when children_ reallocates.
  children_.resize(children_.size() + members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::uint32_t child_index = add_step(members[i]);
    children_[first + i] = child_index;
  }
}

// Results are only added to out, never cleared, so the members of an Alternative accumulate into
// their union.
void BoundPath::walk_ids(std::uint32_t index, Ids from, bool inverse, IdSet& out) const {
  const Step& step = steps_[index];
  switch (step.kind) {
    case Kind::Predicate:
      walk_predicate(step, from, inverse, out);
      return;
    case Kind::Sequence:
      walk_sequence(step, from, inverse, out);
      return;
    case Kind::Alternative:
      for (std::uint32_t i = 0; i < step.child_count; ++i) {
        walk_ids(child(step, i), from, inverse, out);
      }
      return;
    case Kind::Inverse:
      walk_ids(child(step, 0), from, !inverse, out);
      return;
    case Kind::ZeroOrMore:
      // The start nodes stand for the empty walk; the closure then adds the walks of one or more
      // steps.
      out.insert(from.begin(), from.end());
      walk_closure(step, from, inverse, out);
      return;
    case Kind::OneOrMore:
      walk_closure(step, from, inverse, out);
      return;
    case Kind::ZeroOrOne:
      out.insert(from.begin(), from.end());
      walk_ids(child(step, 0), from, inverse, out);
      return;
  }
}

void BoundPath::walk_predicate(const Step& step, Ids from, bool inverse, IdSet& out) const {
  if (!step.predicate_known) return;
  for (rdf::TermId node : from) {
    if (inverse) {
      // Walking backwards, the current node is the object, and the subjects of matching triples
      // are collected.
      dataset_.for_each({.p = step.predicate, .o = node, .g = rdf::kDefaultGraph},
                        [&](const rdf::QuadIds& q) { out.insert(q.s); });
    } else {
      dataset_.for_each({.s = node, .p = step.predicate, .g = rdf::kDefaultGraph},
                        [&](const rdf::QuadIds& q) { out.insert(q.o); });
    }
  }
}

void BoundPath::walk_sequence(const Step& step, Ids from, bool inverse, IdSet& out) const {
  // Each round feeds the previous round's distinct set as the next frontier. The loop stops early
  // once nothing is reached.
  std::vector<rdf::TermId> frontier(from.begin(), from.end());
  IdSet next;
  for (std::uint32_t i = 0; i < step.child_count && !frontier.empty(); ++i) {
    // Walking backwards visits the members last to first: with three members, i = 0 walks member
    // 2.
    const std::uint32_t member = inverse ? step.child_count - 1 - i : i;
    next.clear();
    walk_ids(child(step, member), frontier, inverse, next);
    frontier.assign(next.begin(), next.end());
  }
  out.insert(frontier.begin(), frontier.end());
}

// Everything reachable in one or more steps of the inner path. Each node is expanded once, so
// cycles end; expanding a whole frontier at a time gives the same set as expanding node by node.
void BoundPath::walk_closure(const Step& step, Ids from, bool inverse, IdSet& out) const {
  // The start nodes are seeded as expanded. A start reached again goes into out but is not
  // expanded twice. For example, with the cycle x→y→x from {x}: round one reaches y and expands
  // it; round two reaches x, which is already expanded, so the loop ends with out {x, y}.
  IdSet expanded(from.begin(), from.end());
  std::vector<rdf::TermId> frontier(from.begin(), from.end());
  IdSet reached;
  while (!frontier.empty()) {
    reached.clear();
    walk_ids(child(step, 0), frontier, inverse, reached);
    frontier.clear();
    for (rdf::TermId node : reached) {
      out.insert(node);
      if (expanded.insert(node).second) frontier.push_back(node);
    }
  }
}

// Step 0 is the whole path; the focus becomes a one-element span of start ids.
std::vector<rdf::TermId> BoundPath::value_ids(rdf::TermId focus) const {
  IdSet reached;
  walk_ids(0, Ids(&focus, 1), false, reached);
  std::vector<rdf::TermId> ids(reached.begin(), reached.end());
  sort_by_text(ids, dataset_);
  return ids;
}

void BoundPath::value_ids_into(rdf::TermId focus, std::vector<rdf::TermId>& out) const {
  out.clear();
  const Step& root = steps_[0];
  // A root predicate skips the hash set: one range scan writes straight into out.
  if (root.kind == Kind::Predicate) {
    // A subject and predicate fix the triple up to its object, so the objects are distinct.
    if (root.predicate_known) {
      dataset_.for_each({.s = focus, .p = root.predicate, .g = rdf::kDefaultGraph},
                        [&](const rdf::QuadIds& q) { out.push_back(q.o); });
    }
  } else {
    IdSet reached;
    walk_ids(0, Ids(&focus, 1), false, reached);
    out.assign(reached.begin(), reached.end());
  }
  // Both branches sort, so the result matches value_ids.
  sort_by_text(out, dataset_);
}

std::vector<rdf::Term> BoundPath::values(rdf::TermView focus) const {
  std::vector<rdf::Term> terms;
  // A focus the dataset does not hold has no triples, so only the empty walk can reach it. A
  // nullable path yields the focus itself; any other path yields nothing.
  auto id = dataset_.find(focus);
  if (!id) {
    if (nullable_) terms.emplace_back(focus);
    return terms;
  }
  for (rdf::TermId value : value_ids(*id)) terms.emplace_back(dataset_.term(value));
  return terms;
}

}  // namespace engine
