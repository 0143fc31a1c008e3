#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/inference/delta.hpp"
#include "engine/inference/rule_program.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace engine::inference {

// A triple that a rule instance constructs: subject, predicate, object.
using Derived = std::function<void(rdf::TermId, rdf::TermId, rdf::TermId)>;

// Runs rule programs over a dataset as it stands at the start of one iteration. Without a delta
// every rule is joined over the whole dataset; with one, only the joins that use at least one
// triple of the delta are made, which derive everything the full joins would and the last
// iteration has not already derived.
class RuleJoin {
 public:
  RuleJoin(const rdf::Dataset& dataset, const Delta* delta) : dataset_(dataset), delta_(delta) {}

  void derive(const RuleProgram& rule, const Derived& out);

 private:
  using Row = std::vector<rdf::TermId>;
  struct Step {
    enum class Kind : std::uint8_t { Triple, DeltaTriple, Path, Filter };
    Kind kind;
    std::uint32_t index;
    // The slots this step binds, and those of them that a later step or the head reads. A step
    // whose bindings nobody reads only has to match once; one where some are unread skips the
    // matches that repeat the read ones.
    std::uint64_t fresh = 0;
    std::uint64_t needed = 0;
  };
  using Plan = std::vector<Step>;
  // Stops the search when it returns true.
  using Sink = std::function<bool(const Row&)>;

  // The bindings of slots from delta triples that may make a nested positive atom true.
  struct Seeds {
    bool needs_full = false;
    std::vector<Row> rows;
  };

  void derive_conjunction(const RuleProgram& rule, const Conjunction& conjunction,
                          const Sink& emit);
  Seeds nested_seeds(const Conjunction& conjunction, std::size_t slot_count) const;
  bool delta_matches(const TripleAtom& atom) const;
  bool path_touched(const RulePath& path) const;

  const Plan& plan(const Conjunction& conjunction, std::uint64_t bound, int delta_atom,
                   std::uint64_t output);
  static void mark_needed(const Conjunction& conjunction, std::uint64_t bound, std::uint64_t output,
                          Plan& steps);
  // Matches a step's atom against one triple and goes on with the next step; true to stop.
  bool continue_with(const Conjunction& conjunction, const Plan& plan, std::size_t step,
                     const TripleAtom& atom, const std::array<rdf::TermId, 3>& triple, Row& row,
                     const Sink& sink, bool& matched,
                     rdf::HashSet<std::array<rdf::TermId, 3>>& seen);
  const std::vector<rdf::TermId>& cached_ends(const RulePath& path, rdf::TermId start,
                                              bool forward);
  std::size_t constant_count(const TripleAtom& atom);

  bool search(const Conjunction& conjunction, const Plan& plan, std::size_t step, Row& row,
              const Sink& sink);
  bool match_triple(const Conjunction& conjunction, const Plan& plan, std::size_t step, Row& row,
                    const Sink& sink);
  bool match_delta(const Conjunction& conjunction, const Plan& plan, std::size_t step, Row& row,
                   const Sink& sink);
  bool match_path(const Conjunction& conjunction, const Plan& plan, std::size_t step, Row& row,
                  const Sink& sink);
  // Binds the unbound positions of an atom to a matched triple; false when a slot repeated in
  // the atom would take two values. `bound` collects the slots it set.
  static bool bind(const TripleAtom& atom, const std::array<rdf::TermId, 3>& triple, Row& row,
                   std::vector<Slot>& bound);

  std::optional<bool> holds(const Condition& condition, Row& row);
  std::optional<rdf::TermId> operand(const Condition& condition, const Row& row) const;
  bool exists(const Condition& condition, Row& row);

  void path_ends(const RulePath& path, rdf::TermId start, bool forward,
                 std::vector<rdf::TermId>& out) const;
  std::vector<rdf::TermId> graph_nodes() const;

  const rdf::Dataset& dataset_;
  const Delta* delta_;
  // Plans and path ends are held apart from the tables, since references to them are kept while
  // the tables grow.
  rdf::HashMap<std::tuple<const Conjunction*, std::uint64_t, int>, std::unique_ptr<const Plan>>
      plans_;
  rdf::HashMap<std::array<rdf::TermId, 3>, std::size_t> counts_;
  // Path ends per start node: the dataset does not change while the join runs.
  rdf::HashMap<std::tuple<const RulePath*, rdf::TermId, bool>,
               std::unique_ptr<const std::vector<rdf::TermId>>>
      path_ends_;
};

}  // namespace engine::inference
