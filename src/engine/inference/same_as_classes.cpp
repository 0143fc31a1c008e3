#include "engine/inference/same_as_classes.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace engine::inference {

namespace {

using rdf::TermId;

template <typename F>
void for_each_triple(const rdf::Dataset& dataset, const rdf::QuadPattern& pattern, F&& f) {
  dataset.for_each(pattern, [&](const rdf::QuadIds& q) { f(q.s, q.p, q.o); });
}

}  // namespace

TermId SameAsClasses::find(TermId term) {
  auto found = parent_.find(term);
  if (found == parent_.end()) return term;
  TermId root = term;
  while (true) {
    const TermId up = parent_.at(root);
    if (up == root) break;
    root = up;
  }
  // Path compression keeps later finds near constant.
  while (term != root) {
    TermId& up = parent_[term];
    term = std::exchange(up, root);
  }
  return root;
}

void SameAsClasses::unite(TermId a, TermId b) {
  TermId ra = find(a), rb = find(b);
  if (ra == rb) return;
  parent_.try_emplace(ra, ra);
  parent_.try_emplace(rb, rb);
  auto& ma = members_[ra];
  if (ma.empty()) ma.push_back(ra);
  auto& mb = members_[rb];
  if (mb.empty()) mb.push_back(rb);
  // The smaller class joins the larger, so a term moves between member lists O(log n) times.
  if (members_[ra].size() < members_[rb].size()) std::swap(ra, rb);
  parent_[rb] = ra;
  auto absorbed = members_.extract(rb);
  auto& into = members_[ra];
  into.insert(into.end(), absorbed.mapped().begin(), absorbed.mapped().end());
  if (auto literals = literals_.extract(rb)) {
    auto& kept = literals_[ra];
    if (kept.size() < literals.mapped().size()) std::swap(kept, literals.mapped());
    kept.insert(literals.mapped().begin(), literals.mapped().end());
  }
  changed_.push_back(ra);
}

// A triple whose predicate is in owl:sameAs's class links its subject and object.
void SameAsClasses::link(const rdf::Dataset& dataset, TermId s, TermId p, TermId o) {
  if (find(p) != find(same_as_) || dataset.term(s).is_literal()) return;
  if (!dataset.term(o).is_literal()) return unite(s, o);
  if (literals_[find(s)].insert(o).second) changed_.push_back(find(s));
}

// A predicate that joins owl:sameAs's class makes links of the triples it had before.
void SameAsClasses::link_new_sameas_predicates(const rdf::Dataset& dataset) {
  while (true) {
    const TermId root = find(same_as_);
    const auto found = members_.find(root);
    const std::span<const TermId> predicates =
        found == members_.end() ? std::span<const TermId>(&same_as_, 1) : found->second;
    std::vector<TermId> fresh;
    for (TermId p : predicates) {
      if (!linking_predicates_.contains(p)) fresh.push_back(p);
    }
    if (fresh.empty()) return;
    for (TermId p : fresh) {
      linking_predicates_.insert(p);
      for_each_triple(dataset, {rdf::kAny, p, rdf::kAny, rdf::kDefaultGraph},
                      [&](TermId s, TermId, TermId o) { link(dataset, s, p, o); });
    }
  }
}

SameAsClasses::Key SameAsClasses::key(const rdf::Dataset& dataset, TermId s, TermId p, TermId o) {
  return {find(s), find(p), dataset.term(o).is_literal() ? o : find(o)};
}

// A key whose classes are single terms with no literal stands for its one triple.
bool SameAsClasses::plain(const Key& key) const {
  for (TermId term : key) {
    if (members_.contains(term)) return false;
  }
  return !literals_.contains(key[2]);
}

void SameAsClasses::expand(const rdf::Dataset& dataset, const Key& key, const Derived& out) {
  const auto members = [&](const TermId& root) {
    const auto found = members_.find(root);
    return found == members_.end() ? std::span<const TermId>(&root, 1)
                                   : std::span<const TermId>(found->second);
  };
  std::vector<TermId> objects(members(key[2]).begin(), members(key[2]).end());
  if (const auto found = literals_.find(key[2]); found != literals_.end()) {
    objects.insert(objects.end(), found->second.begin(), found->second.end());
  }
  for (TermId p : members(key[1])) {
    if (!dataset.term(p).is_iri()) continue;
    for (TermId s : members(key[0])) {
      for (TermId o : objects) out(s, p, o);
    }
  }
}

void SameAsClasses::derive(const rdf::Dataset& dataset, const Delta* delta, const Derived& out) {
  changed_.clear();
  const auto for_each_new = [&](auto&& f) {
    if (delta == nullptr) {
      for_each_triple(dataset, {rdf::kAny, rdf::kAny, rdf::kAny, rdf::kDefaultGraph}, f);
      return;
    }
    for (const Delta::Entry& entry : delta->range(rdf::kAny, rdf::kAny)) {
      f(entry[2], entry[0], entry[1]);
    }
  };
  for_each_new([&](TermId s, TermId p, TermId o) { link(dataset, s, p, o); });
  link_new_sameas_predicates(dataset);
  // With no class beyond single terms, every triple stands for itself alone.
  if (members_.empty() && literals_.empty()) return;

  rdf::HashSet<TermId> changed;
  for (TermId root : changed_) changed.insert(find(root));
  rdf::HashSet<Key> keys;
  const auto consider = [&](TermId s, TermId p, TermId o) {
    // The rules never write a triple with a literal subject, whatever its other terms' equals.
    if (dataset.term(s).is_literal()) return;
    const Key k = key(dataset, s, p, o);
    if (plain(k)) return;
    const bool stale = std::ranges::any_of(k, [&](TermId c) { return changed.contains(c); });
    if (!stale && expanded_.contains(k)) return;
    keys.insert(k);
  };
  for_each_new(consider);
  // Every triple that mentions a member of a grown class has more equals to be written with.
  for (TermId root : changed) {
    const auto found = members_.find(root);
    const std::span<const TermId> terms =
        found == members_.end() ? std::span<const TermId>(&root, 1) : found->second;
    for (TermId term : terms) {
      for (const rdf::QuadPattern& pattern :
           {rdf::QuadPattern{term, rdf::kAny, rdf::kAny, rdf::kDefaultGraph},
            rdf::QuadPattern{rdf::kAny, term, rdf::kAny, rdf::kDefaultGraph},
            rdf::QuadPattern{rdf::kAny, rdf::kAny, term, rdf::kDefaultGraph}}) {
        for_each_triple(dataset, pattern, consider);
      }
    }
  }
  for (const Key& k : keys) {
    expand(dataset, k, out);
    expanded_.insert(k);
  }
}

}  // namespace engine::inference
