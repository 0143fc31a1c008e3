/*
 * Evaluates one rule program's body against the default graph and hands each head instance that
 * forms an RDF triple to `out`. derive runs every body conjunction. derive_conjunction either
 * joins a conjunction over the whole dataset or, when a delta is set, joins it once per atom the
 * delta touches (that atom read only from the delta) plus once per seed row taken from delta
 * matches inside filter patterns. plan fixes and caches a greedy step order, mark_needed marks
 * which fresh slots later steps read, and search walks the steps recursively, binding slots in one
 * shared row and undoing them on the way back. The plan, count and path caches persist across
 * calls, so the dataset must not change while this object is in use.
 */
#include "engine/inference/rule_join.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "query/functions/function_library.hpp"
#include "rdf/hash_table.hpp"

namespace engine::inference {

namespace {

using rdf::TermId;

// Slot numbers index a 64-bit mask, so they must stay below 64.
std::uint64_t bit(Slot slot) {
  return std::uint64_t{1} << slot;
}

bool known(const Position& position, std::uint64_t bound) {
  return !position.is_variable || (bound & bit(position.id)) != 0;
}

// An unbound variable becomes kAny, so the result can serve directly as a wildcard in a quad
// pattern or a delta range.
TermId value_of(const Position& position, const std::vector<TermId>& row) {
  if (!position.is_variable) return position.id;
  const TermId value = row[position.id];
  return value == kUnbound ? rdf::kAny : value;
}

// Collects the predicate of every plain-predicate leaf, however deeply it is nested under
// inverses, sequences or repeats.
void path_predicates(const RulePath& path, std::vector<TermId>& out) {
  if (path.kind == RulePath::Kind::Predicate) out.push_back(path.predicate);
  for (const RulePath& part : path.parts) path_predicates(part, out);
}

}  // namespace

void RuleJoin::derive(const RuleProgram& rule, const Derived& out) {
  // Returns false so the search goes on to every body match. A head triple with a variable the
  // body left unbound still reads kAny and is skipped.
  const Sink emit = [&](const Row& row) {
    for (const TripleAtom& triple : rule.head) {
      std::array<TermId, 3> ids;
      for (std::size_t i = 0; i < 3; ++i) ids[i] = value_of(triple.terms[i], row);
      if (std::ranges::find(ids, rdf::kAny) != ids.end()) continue;
      // Template instances that are no RDF triple are dropped, as CONSTRUCT does.
      if (dataset_.term(ids[0]).is_literal() || !dataset_.term(ids[1]).is_iri()) continue;
      out(ids[0], ids[1], ids[2]);
    }
    return false;
  };
  for (const Conjunction& conjunction : rule.body) derive_conjunction(rule, conjunction, emit);
}

void RuleJoin::derive_conjunction(const RuleProgram& rule, const Conjunction& conjunction,
                                  const Sink& emit) {
  // output marks the head's variables; mark_needed keeps them needed to the end, so no match that
  // changes the head is skipped as a repeat.
  Row row(rule.slot_count, kUnbound);
  std::uint64_t output = 0;
  for (const TripleAtom& triple : rule.head) {
    for (const Position& p : triple.terms) {
      if (p.is_variable) output |= bit(p.id);
    }
  }
  // Every atom has to match somewhere in the dataset, the delta included.
  if (std::ranges::any_of(conjunction.triples,
                          [&](const TripleAtom& atom) { return constant_count(atom) == 0; })) {
    // constant_count counts only the atom's constant positions, an upper bound on its matches, so
    // a zero already rules the conjunction out.
    return;
  }
  // With no delta (the first round or the naive strategy), the whole conjunction is joined. A path
  // touched by the delta also forces this, because path steps always read the whole dataset and
  // have no delta-only form.
  bool full = delta_ == nullptr;
  Seeds seeds;
  if (!full) {
    full = std::ranges::any_of(conjunction.paths,
                               [&](const PathAtom& atom) { return path_touched(atom.path); });
  }
  if (!full) {
    // Seed rows cover new triples that only filter patterns see; needs_full is set when such a
    // triple cannot be tied to the outer slots.
    seeds = nested_seeds(conjunction, rule.slot_count);
    full = seeds.needs_full;
  }
  if (full) {
    search(conjunction, plan(conjunction, 0, -1, output), 0, row, emit);
    return;
  }
  // Each delta-touched atom gets its own plan with that atom read from the delta first, while the
  // other atoms read the whole dataset. A row whose triples come from several delta atoms
  // therefore reaches emit once per such atom.
  for (std::size_t i = 0; i < conjunction.triples.size(); ++i) {
    if (!delta_matches(conjunction.triples[i])) continue;
    search(conjunction, plan(conjunction, 0, static_cast<int>(i), output), 0, row, emit);
  }
  for (Row& seed : seeds.rows) {
    // The seed's bound slots become the plan's starting mask, and the search begins with the
    // seed's values already in the row.
    std::uint64_t bound = 0;
    for (Slot slot = 0; slot < seed.size(); ++slot) {
      if (seed[slot] != kUnbound) bound |= bit(slot);
    }
    search(conjunction, plan(conjunction, bound, -1, output), 0, seed, emit);
  }
}

// Atoms inside an even number of negations can make a filter true when they gain matches; the
// delta triples they match fix the slots they share with the outer join.
RuleJoin::Seeds RuleJoin::nested_seeds(const Conjunction& conjunction,
                                       std::size_t slot_count) const {
  Seeds seeds;
  // outer must be sorted, since binary_search is used on it.
  const std::vector<Slot> outer = atom_slots(conjunction);
  rdf::HashSet<Row> unique;
  const auto seed_atom = [&](const TripleAtom& atom) {
    // An atom sharing no variable with the outer join would fix nothing in the outer row, so only
    // a full join can account for it.
    const bool shares = std::ranges::any_of(atom.terms, [&](const Position& p) {
      return p.is_variable && std::ranges::binary_search(outer, p.id);
    });
    if (!shares) {
      seeds.needs_full = true;
      return;
    }
    const TermId predicate = atom.terms[1].is_variable ? rdf::kAny : atom.terms[1].id;
    const TermId object = atom.terms[2].is_variable ? rdf::kAny : atom.terms[2].id;
    // Entries are stored as (predicate, object, subject), so the triple is rebuilt in subject,
    // predicate, object order before binding.
    for (const Delta::Entry& entry : delta_->range(predicate, object)) {
      const std::array<TermId, 3> triple = {entry[2], entry[0], entry[1]};
      Row row(slot_count, kUnbound);
      std::vector<Slot> ignored;
      // A fresh row per entry needs no undo; bind fails when a constant or a repeated variable
      // disagrees with the triple.
      if (!bind(atom, triple, row, ignored)) continue;
      // Slots local to the nested pattern are cleared so the seed fixes only outer slots, and the
      // filter evaluates the pattern itself later. Entries that fix the same outer values collapse
      // into one seed through unique.
      for (Slot slot = 0; slot < slot_count; ++slot) {
        if (!std::ranges::binary_search(outer, slot)) row[slot] = kUnbound;
      }
      if (unique.insert(row).second) seeds.rows.push_back(std::move(row));
    }
  };
  // negated flips at each Not, so only atoms under an even number of Nots are seeded. A new match
  // under an odd count can only turn a filter false and so adds no rows.
  std::function<void(const Condition&, bool)> walk = [&](const Condition& condition, bool negated) {
    if (condition.kind == Condition::Kind::Not) {
      for (const Condition& operand : condition.operands) walk(operand, !negated);
      return;
    }
    for (const Condition& operand : condition.operands) walk(operand, negated);
    // Nested patterns are reached through a condition's pattern list, and their own filters are
    // walked with the same parity.
    for (const Conjunction& inner : condition.pattern) {
      if (!negated) {
        for (const TripleAtom& atom : inner.triples) {
          if (delta_matches(atom)) seed_atom(atom);
        }
        for (const PathAtom& atom : inner.paths) {
          if (path_touched(atom.path)) seeds.needs_full = true;
        }
      }
      for (const Condition& filter : inner.filters) walk(filter, negated);
    }
  };
  for (const Condition& filter : conjunction.filters) walk(filter, false);
  return seeds;
}

// Requires a delta. The subject is not narrowed here: (?x rdf:type ?c) reads range(rdf:type,
// kAny), which is every delta triple with predicate rdf:type.
bool RuleJoin::delta_matches(const TripleAtom& atom) const {
  const TermId predicate = atom.terms[1].is_variable ? rdf::kAny : atom.terms[1].id;
  const TermId object = atom.terms[2].is_variable ? rdf::kAny : atom.terms[2].id;
  return !delta_->range(predicate, object).empty();
}

// A path without plain-predicate leaves has no predicates and never counts as touched.
bool RuleJoin::path_touched(const RulePath& path) const {
  std::vector<TermId> predicates;
  path_predicates(path, predicates);
  return std::ranges::any_of(predicates, [&](TermId p) { return delta_->touches(p); });
}

// Greedy join order: the delta atom first, then at each step the atom with the most known
// positions (fewest matches of its constants on a tie), and every filter as soon as the slots
// it reads from this join are bound.
const RuleJoin::Plan& RuleJoin::plan(const Conjunction& conjunction, std::uint64_t bound,
                                     int delta_atom, std::uint64_t output) {
  // The key holds the conjunction's address but not output. Each conjunction must therefore keep
  // its address and always be planned with the same output mask.
  const auto key = std::make_tuple(&conjunction, bound, delta_atom);
  if (auto found = plans_.find(key); found != plans_.end()) return *found->second;

  // entry keeps the starting mask for mark_needed, since bound grows as steps are placed.
  const std::uint64_t entry = bound;
  const std::vector<Slot> own = atom_slots(conjunction);
  std::vector<std::uint64_t> needs;
  for (const Condition& filter : conjunction.filters) {
    std::vector<Slot> slots;
    condition_slots(filter, slots);
    // Only slots this conjunction's own atoms bind are waited for. Other slots are either bound
    // from outside already or never bound here.
    std::uint64_t mask = 0;
    for (Slot slot : slots) {
      if (std::ranges::binary_search(own, slot)) mask |= bit(slot);
    }
    needs.push_back(mask);
  }
  std::vector<bool> triple_done(conjunction.triples.size()), path_done(conjunction.paths.size()),
      filter_done(conjunction.filters.size());
  Plan steps;
  const auto bind_positions = [&](std::initializer_list<const Position*> positions) {
    for (const Position* p : positions) {
      if (p->is_variable) bound |= bit(p->id);
    }
  };
  const auto place_triple = [&](std::size_t i, Step::Kind kind) {
    triple_done[i] = true;
    steps.push_back({kind, static_cast<std::uint32_t>(i)});
    const auto& t = conjunction.triples[i].terms;
    bind_positions({&t[0], &t[1], &t[2]});
  };
  if (delta_atom >= 0) place_triple(static_cast<std::size_t>(delta_atom), Step::Kind::DeltaTriple);
  while (true) {
    // Filters are placed before the next atom as soon as they are ready, so they prune early. On
    // the pass after the last atom, every remaining filter is placed, because all own slots are
    // then bound.
    for (std::size_t f = 0; f < needs.size(); ++f) {
      if (!filter_done[f] && (needs[f] & ~bound) == 0) {
        filter_done[f] = true;
        steps.push_back({Step::Kind::Filter, static_cast<std::uint32_t>(f)});
      }
    }
    int best_score = std::numeric_limits<int>::min();
    std::size_t best_count = 0;
    std::optional<Step> best;
    for (std::size_t i = 0; i < conjunction.triples.size(); ++i) {
      if (triple_done[i]) continue;
      int score = 0;
      // Each known position scores 2, so a triple scores 0 to 6. For example, (?x rdf:type ?c)
      // with ?x bound scores 4: the constant plus ?x.
      for (const Position& p : conjunction.triples[i].terms) score += known(p, bound) ? 2 : 0;
      const std::size_t count = constant_count(conjunction.triples[i]);
      // Ties go to the atom whose constants match fewer triples, and the first one found wins an
      // exact tie.
      if (!best || score > best_score || (score == best_score && count < best_count)) {
        best = Step{Step::Kind::Triple, static_cast<std::uint32_t>(i)};
        best_score = score;
        best_count = count;
      }
    }
    for (std::size_t i = 0; i < conjunction.paths.size(); ++i) {
      if (path_done[i]) continue;
      const PathAtom& atom = conjunction.paths[i];
      // Lists are short: a path with a known end is cheap; one with no known end is a last
      // resort, since it starts from every node of the graph.
      const int score = known(atom.subject, bound) || known(atom.object, bound) ? 5 : -1;
      // The comparison is strict, so a path beats only a triple with a lower score. A path with a
      // known end (5) beats a triple with two known positions (4) but not a fully known one (6). A
      // path with no known end (-1) loses even to a triple with nothing known (0).
      if (!best || score > best_score) {
        best = Step{Step::Kind::Path, static_cast<std::uint32_t>(i)};
        best_score = score;
        best_count = 0;
      }
    }
    if (!best) break;
    if (best->kind == Step::Kind::Triple) {
      place_triple(best->index, Step::Kind::Triple);
    } else {
      steps.push_back(*best);
      path_done[best->index] = true;
      bind_positions(
          {&conjunction.paths[best->index].subject, &conjunction.paths[best->index].object});
    }
  }
  mark_needed(conjunction, entry, output, steps);
  // The plan lives behind a unique_ptr so the returned reference stays valid while later calls add
  // to plans_, including the nested calls from exists during a search.
  auto made = std::make_unique<const Plan>(std::move(steps));
  return *plans_.try_emplace(key, std::move(made)).first->second;
}

void RuleJoin::mark_needed(const Conjunction& conjunction, std::uint64_t bound,
                           std::uint64_t output, Plan& steps) {
  // First pass: fresh is what a match step binds that neither the entry mask nor an earlier step
  // did. Filter steps bind nothing, so only their reads count.
  std::vector<std::uint64_t> reads(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Step& step = steps[i];
    std::uint64_t slots = 0;
    const auto add = [&](const Position& p) {
      if (p.is_variable) slots |= bit(p.id);
    };
    if (step.kind == Step::Kind::Filter) {
      std::vector<Slot> read;
      condition_slots(conjunction.filters[step.index], read);
      for (Slot slot : read) slots |= bit(slot);
    } else if (step.kind == Step::Kind::Path) {
      add(conjunction.paths[step.index].subject);
      add(conjunction.paths[step.index].object);
      step.fresh = slots & ~bound;
    } else {
      std::ranges::for_each(conjunction.triples[step.index].terms, add);
      step.fresh = slots & ~bound;
    }
    bound |= step.fresh;
    reads[i] = slots;
  }
  std::uint64_t used = output;
  // Backward pass: a fresh slot is needed if the head or any later step reads it. For a step
  // binding {x, y} where only x is read later and y is not in the head, needed is {x}, and
  // continue_with skips matches that repeat an x.
  for (std::size_t i = steps.size(); i-- > 0;) {
    steps[i].needed = steps[i].fresh & used;
    used |= reads[i];
  }
}

// Caches the default-graph count for the atom's constant positions, with variables as wildcards,
// so atoms with the same constants share one entry.
std::size_t RuleJoin::constant_count(const TripleAtom& atom) {
  std::array<TermId, 3> key;
  for (std::size_t i = 0; i < 3; ++i) {
    key[i] = atom.terms[i].is_variable ? rdf::kAny : atom.terms[i].id;
  }
  auto [it, inserted] = counts_.try_emplace(key, 0);
  if (inserted) it->second = dataset_.count({key[0], key[1], key[2], rdf::kDefaultGraph});
  return it->second;
}

bool RuleJoin::search(const Conjunction& conjunction, const Plan& plan, std::size_t step, Row& row,
                      const Sink& sink) {
  // A true result means the sink asked to stop, and it travels back up through every level.
  if (step == plan.size()) return sink(row);
  switch (plan[step].kind) {
    case Step::Kind::Triple:
      return match_triple(conjunction, plan, step, row, sink);
    case Step::Kind::DeltaTriple:
      return match_delta(conjunction, plan, step, row, sink);
    case Step::Kind::Path:
      return match_path(conjunction, plan, step, row, sink);
    case Step::Kind::Filter:
      // Only a filter that is true lets the row continue; false and an evaluation error (nullopt)
      // both prune it.
      if (holds(conjunction.filters[plan[step].index], row) != true) return false;
      return search(conjunction, plan, step + 1, row, sink);
  }
  return false;
}

// Constants must equal the triple's value and bound variables must agree, which also enforces a
// variable repeated within the atom. Newly bound slots are recorded in `bound` even when a later
// position fails, so the caller must clear them either way.
bool RuleJoin::bind(const TripleAtom& atom, const std::array<TermId, 3>& triple, Row& row,
                    std::vector<Slot>& bound) {
  for (std::size_t i = 0; i < 3; ++i) {
    const Position& p = atom.terms[i];
    if (!p.is_variable) {
      if (p.id != triple[i]) return false;
      continue;
    }
    if (row[p.id] == kUnbound) {
      row[p.id] = triple[i];
      bound.push_back(p.id);
    } else if (row[p.id] != triple[i]) {
      return false;
    }
  }
  return true;
}

bool RuleJoin::continue_with(const Conjunction& conjunction, const Plan& plan, std::size_t step,
                             const TripleAtom& atom, const std::array<TermId, 3>& triple, Row& row,
                             const Sink& sink, bool& matched,
                             rdf::HashSet<std::array<TermId, 3>>& seen) {
  std::vector<Slot> bound;
  bound.reserve(3);
  bool stop = false;
  if (bind(atom, triple, row, bound)) {
    const Step& current = plan[step];
    bool repeat = false;
    // When the step binds both slots that later steps read and slots they don't, matches repeating
    // the needed values would continue identically, so seen skips them. The key packs the needed
    // values in binding order, at most three.
    if ((current.fresh & ~current.needed) != 0 && current.needed != 0) {
      std::array<TermId, 3> key{kUnbound, kUnbound, kUnbound};
      std::size_t n = 0;
      for (Slot slot : bound) {
        if (current.needed & bit(slot)) key[n++] = row[slot];
      }
      repeat = !seen.insert(key).second;
    }
    if (!repeat) {
      matched = true;
      stop = search(conjunction, plan, step + 1, row, sink);
    }
  }
  // Undone whether bind failed or not, restoring the row for the next candidate triple.
  for (Slot slot : bound) row[slot] = kUnbound;
  return stop;
}

bool RuleJoin::match_triple(const Conjunction& conjunction, const Plan& plan, std::size_t step,
                            Row& row, const Sink& sink) {
  const TripleAtom& atom = conjunction.triples[plan[step].index];
  // If the step binds slots but later steps read none of them, every further match would continue
  // identically, so the first match that reaches the next step is enough.
  const bool once = plan[step].fresh != 0 && plan[step].needed == 0;
  const rdf::QuadPattern pattern{value_of(atom.terms[0], row), value_of(atom.terms[1], row),
                                 value_of(atom.terms[2], row), rdf::kDefaultGraph};
  // Unbound positions become wildcards, and only the default graph is searched.
  rdf::QuadCursor cursor = dataset_.match(pattern);
  rdf::QuadIds quad;
  rdf::HashSet<std::array<TermId, 3>> seen;
  bool matched = false;
  while (cursor.next(quad)) {
    if (continue_with(conjunction, plan, step, atom, {quad.s, quad.p, quad.o}, row, sink, matched,
                      seen)) {
      return true;
    }
    if (once && matched) return false;
  }
  return false;
}

bool RuleJoin::match_delta(const Conjunction& conjunction, const Plan& plan, std::size_t step,
                           Row& row, const Sink& sink) {
  const TripleAtom& atom = conjunction.triples[plan[step].index];
  const bool once = plan[step].fresh != 0 && plan[step].needed == 0;
  rdf::HashSet<std::array<TermId, 3>> seen;
  bool matched = false;
  // range narrows only by predicate and object; bind checks the subject and any bound variables.
  for (const Delta::Entry& entry :
       delta_->range(value_of(atom.terms[1], row), value_of(atom.terms[2], row))) {
    if (continue_with(conjunction, plan, step, atom, {entry[2], entry[0], entry[1]}, row, sink,
                      matched, seen)) {
      return true;
    }
    if (once && matched) return false;
  }
  return false;
}

bool RuleJoin::match_path(const Conjunction& conjunction, const Plan& plan, std::size_t step,
                          Row& row, const Sink& sink) {
  const PathAtom& atom = conjunction.paths[plan[step].index];
  const TermId subject = value_of(atom.subject, row);
  const TermId object = value_of(atom.object, row);
  std::vector<std::pair<TermId, TermId>> pairs;
  std::vector<TermId> ends;
  // A known subject walks forward and a known object walks backward, both through the cache. When
  // both are known, the walk starts from the subject and bind checks the object. With neither
  // known, every default-graph node is a start, and the results are neither cached nor
  // deduplicated.
  if (subject != rdf::kAny) {
    for (TermId end : cached_ends(atom.path, subject, true)) pairs.emplace_back(subject, end);
  } else if (object != rdf::kAny) {
    for (TermId end : cached_ends(atom.path, object, false)) pairs.emplace_back(end, object);
  } else {
    for (TermId start : graph_nodes()) {
      ends.clear();
      path_ends(atom.path, start, true, ends);
      for (TermId end : ends) pairs.emplace_back(start, end);
    }
  }
  // The path is bound as a triple whose predicate is the constant 0, with 0 passed in that
  // position, so only the subject and object are checked.
  const TripleAtom as_triple{{atom.subject, Position{false, 0}, atom.object}};
  std::vector<Slot> bound;
  for (const auto& [s, o] : pairs) {
    bound.clear();
    const bool stop =
        bind(as_triple, {s, 0, o}, row, bound) && search(conjunction, plan, step + 1, row, sink);
    for (Slot slot : bound) row[slot] = kUnbound;
    if (stop) return true;
  }
  return false;
}

// Keeps sorted, deduplicated ends per path address, start and direction; the unique_ptr keeps each
// returned vector in place as the map grows.
const std::vector<TermId>& RuleJoin::cached_ends(const RulePath& path, TermId start, bool forward) {
  const auto key = std::make_tuple(&path, start, forward);
  if (auto found = path_ends_.find(key); found != path_ends_.end()) return *found->second;
  std::vector<TermId> ends;
  path_ends(path, start, forward, ends);
  std::ranges::sort(ends);
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  auto made = std::make_unique<const std::vector<TermId>>(std::move(ends));
  return *path_ends_.try_emplace(key, std::move(made)).first->second;
}

// Three-valued: nullopt stands for an evaluation error.
std::optional<bool> RuleJoin::holds(const Condition& condition, Row& row) {
  using Kind = Condition::Kind;
  switch (condition.kind) {
    case Kind::Not: {
      const auto inner = holds(condition.operands[0], row);
      return inner ? std::optional(!*inner) : std::nullopt;
    }
    case Kind::And:
    case Kind::Or: {
      const bool is_and = condition.kind == Kind::And;
      // Both operands are always evaluated. An optional compared with a bool is false for nullopt,
      // so And(error, false) gives false, Or(error, true) gives true, and And(true, error) gives
      // nullopt.
      const auto left = holds(condition.operands[0], row);
      const auto right = holds(condition.operands[1], row);
      // A decisive operand wins over an error, as SPARQL's logical operators define.
      if (left == !is_and || right == !is_and) return !is_and;
      if (left && right) return is_and;
      return std::nullopt;
    }
    case Kind::SameTerm:
    case Kind::Equal: {
      const auto left = operand(condition.operands[0], row);
      const auto right = operand(condition.operands[1], row);
      if (!left || !right) return std::nullopt;
      // sameTerm compares ids, while = compares the terms' values through the query function
      // library.
      if (condition.kind == Kind::SameTerm) return *left == *right;
      return query::values_equal(dataset_.term(*left), dataset_.term(*right));
    }
    case Kind::Exists:
      return exists(condition, row);
    // A bare variable or constant as a whole condition yields nullopt here, which a filter treats
    // as false.
    case Kind::Variable:
    case Kind::Constant:
      break;
  }
  return std::nullopt;
}

// An unbound variable yields nullopt, which makes the comparison that uses it an error.
std::optional<TermId> RuleJoin::operand(const Condition& condition, const Row& row) const {
  if (condition.kind == Condition::Kind::Constant) return condition.id;
  if (condition.kind == Condition::Kind::Variable && row[condition.id] != kUnbound) {
    return row[condition.id];
  }
  return std::nullopt;
}

bool RuleJoin::exists(const Condition& condition, Row& row) {
  // The inner plan starts from whatever the row already binds. With output 0, each step keeps only
  // values later steps read, so repeats are cut early. The sink stops the search at the first
  // match, and the match steps undo their bindings, leaving the row as it was.
  std::uint64_t bound = 0;
  for (Slot slot = 0; slot < row.size(); ++slot) {
    if (row[slot] != kUnbound) bound |= bit(slot);
  }
  const Sink found = [](const Row&) { return true; };
  return std::ranges::any_of(condition.pattern, [&](const Conjunction& inner) {
    return search(inner, plan(inner, bound, -1, 0), 0, row, found);
  });
}

void RuleJoin::path_ends(const RulePath& path, TermId start, bool forward,
                         std::vector<TermId>& out) const {
  using Kind = RulePath::Kind;
  // Ends are appended to out and may repeat, for example under Alternative or ZeroOrOne;
  // cached_ends removes the repeats.
  switch (path.kind) {
    case Kind::Predicate: {
      const rdf::QuadPattern pattern =
          forward ? rdf::QuadPattern{start, path.predicate, rdf::kAny, rdf::kDefaultGraph}
                  : rdf::QuadPattern{rdf::kAny, path.predicate, start, rdf::kDefaultGraph};
      dataset_.for_each(pattern,
                        [&](const rdf::QuadIds& q) { out.push_back(forward ? q.o : q.s); });
      return;
    }
    // An inverse walks its part in the other direction.
    case Kind::Inverse:
      path_ends(path.parts[0], start, !forward, out);
      return;
    case Kind::Alternative:
      for (const RulePath& part : path.parts) path_ends(part, start, forward, out);
      return;
    // Backward, the parts are taken in reverse, so the walk runs from the sequence's end to its
    // start, and each step's frontier is deduplicated. For (p / q) backward from b, it takes the
    // subjects of q into b, then the subjects of p into those.
    case Kind::Sequence: {
      std::vector<TermId> frontier{start};
      const auto step = [&](const RulePath& part) {
        rdf::HashSet<TermId> next;
        std::vector<TermId> reached;
        for (TermId node : frontier) {
          reached.clear();
          path_ends(part, node, forward, reached);
          next.insert(reached.begin(), reached.end());
        }
        frontier.assign(next.begin(), next.end());
      };
      if (forward) {
        for (const RulePath& part : path.parts) step(part);
      } else {
        for (auto it = path.parts.rbegin(); it != path.parts.rend(); ++it) step(*it);
      }
      out.insert(out.end(), frontier.begin(), frontier.end());
      return;
    }
    // Zero steps yield the start itself; one step walks the part once.
    case Kind::ZeroOrOne:
      out.push_back(start);
      path_ends(path.parts[0], start, forward, out);
      return;
    case Kind::ZeroOrMore:
    case Kind::OneOrMore: {
      // A depth-first walk in which expanded stops cycles. The start is in the result for
      // ZeroOrMore, and for OneOrMore only when a cycle returns to it: with (a p b) and (b p a),
      // p+ from a reaches b, then a.
      rdf::HashSet<TermId> reached;
      if (path.kind == Kind::ZeroOrMore) reached.insert(start);
      rdf::HashSet<TermId> expanded;
      std::vector<TermId> stack{start}, next;
      while (!stack.empty()) {
        const TermId node = stack.back();
        stack.pop_back();
        if (!expanded.insert(node).second) continue;
        next.clear();
        path_ends(path.parts[0], node, forward, next);
        for (TermId n : next) {
          reached.insert(n);
          stack.push_back(n);
        }
      }
      out.insert(out.end(), reached.begin(), reached.end());
      return;
    }
  }
}

// Every subject and object of the default graph, literals included, each once. These are the start
// nodes for a path with neither end known.
std::vector<TermId> RuleJoin::graph_nodes() const {
  rdf::HashSet<TermId> nodes;
  dataset_.for_each({rdf::kAny, rdf::kAny, rdf::kAny, rdf::kDefaultGraph},
                    [&](const rdf::QuadIds& q) {
                      nodes.insert(q.s);
                      nodes.insert(q.o);
                    });
  return {nodes.begin(), nodes.end()};
}

}  // namespace engine::inference
