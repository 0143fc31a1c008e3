#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/error.hpp"
#include "query/algebra.hpp"
#include "rdf/dataset.hpp"

// An inference rule translated from its parsed CONSTRUCT query into the form the rule joins run:
// variables become row slots, constants become term ids of the working dataset, and the WHERE
// pattern becomes a union of conjunctions of triple and path atoms with filters.
namespace engine::inference {

using Slot = std::uint32_t;
// A row slot that no atom has bound yet.
inline constexpr rdf::TermId kUnbound = 0xFFFFFFF0u;

struct Position {
  bool is_variable = false;
  rdf::TermId id = 0;  // the slot of a variable, else the term id
};

struct TripleAtom {
  std::array<Position, 3> terms;  // subject, predicate, object
};

struct RulePath {
  enum class Kind : std::uint8_t {
    Predicate,
    Inverse,
    Sequence,
    Alternative,
    ZeroOrMore,
    OneOrMore,
    ZeroOrOne
  };
  Kind kind = Kind::Predicate;
  rdf::TermId predicate = 0;    // Predicate only
  std::vector<RulePath> parts;  // the operands, in order
};

struct PathAtom {
  Position subject;
  RulePath path;
  Position object;
};

struct Conjunction;

// A filter expression of the few forms the rules use; anything else is refused when the rule is
// translated.
struct Condition {
  enum class Kind : std::uint8_t { Variable, Constant, Not, And, Or, SameTerm, Equal, Exists };
  Kind kind = Kind::Constant;
  rdf::TermId id = 0;                // the slot of a Variable, the term of a Constant
  std::vector<Condition> operands;   // Not, And, Or, SameTerm, Equal
  std::vector<Conjunction> pattern;  // Exists: the alternatives of its pattern
};

struct Conjunction {
  std::vector<TripleAtom> triples;
  std::vector<PathAtom> paths;
  std::vector<Condition> filters;
};

struct RuleProgram {
  std::size_t slot_count = 0;
  std::vector<Conjunction> body;  // alternatives, each a join
  std::vector<TripleAtom> head;
};

// Translates a parsed CONSTRUCT query; constants are interned into `dataset`, whose ids the
// program then uses. Fails with Runtime for algebra the rule joins do not run.
Result<RuleProgram> translate_rule(const query::Query& query, rdf::Dataset& dataset);

// The slots a condition reads, nested patterns included.
void condition_slots(const Condition& condition, std::vector<Slot>& out);
// The slots the atoms of a conjunction bind.
std::vector<Slot> atom_slots(const Conjunction& conjunction);

}  // namespace engine::inference
