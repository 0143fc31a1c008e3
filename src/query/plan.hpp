#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "query/algebra.hpp"
#include "rdf/box.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

// The executable form of a query: the algebra with every variable turned into a slot of a
// solution row and every constant into an index of the plan's constant table, so evaluation
// never looks a name up. Built once per prepared query and never changed afterwards.
namespace query::plan {

// Patterns, expressions and paths of a plan form one tree family; see PlanTrees at the end.
struct PlanTrees;

using Slot = std::uint32_t;

// A position of a triple or path pattern: a row slot or a constant of the plan.
struct Position {
  bool is_slot = false;
  std::uint32_t index = 0;
};

struct Triple {
  Position subject, predicate, object;
};

struct Path;
struct PathInverse {
  Box<Path> path;
};
struct PathSequence {
  Box<Path> left, right;
};
struct PathAlternative {
  Box<Path> left, right;
};
struct PathRepetition {
  Repetition kind = Repetition::ZeroOrMore;
  Box<Path> path;
};
struct PathNegatedSet {
  std::vector<std::uint32_t> constants;
};
struct PathPredicate {
  std::uint32_t constant = 0;
};
struct Path {
  TreeVariant<PlanTrees, PathPredicate, PathInverse, PathSequence, PathAlternative, PathRepetition,
              PathNegatedSet>
      value;
};

struct Pattern;
struct Expression;

struct SlotRef {
  Slot slot = 0;
};
struct ConstantRef {
  std::uint32_t index = 0;
};
struct Operation {
  Operator op = Operator::And;
  std::vector<Expression> operands;
};
struct FunctionCall {
  std::string iri;
  std::vector<Expression> arguments;
};
struct Regex {
  std::vector<Expression> arguments;
};
struct Replace {
  std::vector<Expression> arguments;
};
struct Exists {
  Box<Pattern> pattern;
};
struct Expression {
  TreeVariant<PlanTrees, SlotRef, ConstantRef, Operation, FunctionCall, Regex, Replace, Exists>
      value;
};

// Filters over variables the triples bind are checked as soon as those are bound.
struct Bgp {
  std::vector<Triple> triples;
  std::vector<Expression> filters;
  std::vector<std::vector<Slot>> filter_slots;  // the slots each filter reads
};
struct PathPattern {
  Position subject;
  Path path;
  Position object;
};
// The right side is evaluated once per left solution with that solution's bindings when
// `push_right` holds; otherwise once on its own and matched against the left solutions.
struct Join {
  Box<Pattern> left, right;
  bool push_right = false;
};
struct LeftJoin {
  Box<Pattern> left, right;
  std::optional<Expression> condition;
  bool push_right = false;
};
struct Union {
  Box<Pattern> left, right;
};
struct Lateral {
  Box<Pattern> left, right;
};
struct Filter {
  Expression condition;
  Box<Pattern> inner;
};
struct Graph {
  Position name;
  Box<Pattern> inner;
};
struct Extend {
  Box<Pattern> inner;
  Slot slot = 0;
  Expression expression;
  // Set when the inner pattern is an Extend too: both assign to one solution, so BNODE(label)
  // names the same blank node in each.
  bool same_solution = false;
};
struct Minus {
  Box<Pattern> left, right;
};
inline constexpr std::uint32_t kUndef = static_cast<std::uint32_t>(-1);
struct Values {
  std::vector<Slot> slots;
  std::vector<std::vector<std::uint32_t>> rows;  // constant indexes, kUndef for UNDEF
};
struct Service {
  bool silent = false;
};
struct OrderCondition {
  Expression expression;
  bool descending = false;
};
struct OrderBy {
  Box<Pattern> inner;
  std::vector<OrderCondition> conditions;
};
struct Project {
  Box<Pattern> inner;
  std::vector<Slot> slots;
};
struct Distinct {
  Box<Pattern> inner;
};
struct Reduced {
  Box<Pattern> inner;
};
struct Slice {
  Box<Pattern> inner;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> limit;
};
struct AggregateBinding {
  Slot slot = 0;
  AggregateFunction function = AggregateFunction::Count;
  bool distinct = false;
  std::optional<Expression> argument;
  std::string separator;
};
struct GroupKey {
  Expression expression;
  std::optional<Slot> slot;  // set when the key is a plain variable, which the group binds
};
struct Group {
  Box<Pattern> inner;
  std::vector<GroupKey> keys;
  std::vector<AggregateBinding> aggregates;
};

struct Pattern {
  TreeVariant<PlanTrees, Bgp, PathPattern, Join, LeftJoin, Union, Lateral, Filter, Graph, Extend,
              Minus, Values, Service, OrderBy, Project, Distinct, Reduced, Slice, Group>
      value;
  // Whether the pattern may be evaluated with an outer solution's bindings pushed into it and
  // still give exactly the join of that solution with its own solutions.
  bool accepts_bindings = false;
};

// What a node of the family is when it waits in a work list.
struct PlanTrees {
  using Node =
      std::variant<decltype(Pattern::value), decltype(Expression::value), decltype(Path::value)>;
};

struct Template {
  Position subject, predicate, object;
};

// The whole prepared query.
struct Plan {
  QueryForm form = QueryForm::Select;
  Pattern pattern;
  std::vector<std::string> slot_names;  // names of every slot; generated ones start with '.'
  // slot_names inverted, for the queries with too many slots to search (PreparedQuery::bind)
  rdf::HashMap<std::string, Slot> slot_of_name;
  std::vector<rdf::Term> constants;
  std::vector<Slot> projection;         // the SELECT's variables, in order
  std::optional<std::string> base_iri;  // what IRI() resolves against
  std::vector<Template> construct_template;
  std::vector<Position> describe_targets;
  // FROM and FROM NAMED graph names, as constant indexes.
  std::optional<std::vector<std::uint32_t>> default_graphs;
  std::optional<std::vector<std::uint32_t>> named_graphs;
  // Template blank nodes, renamed fresh for every solution of a CONSTRUCT.
  std::vector<Slot> template_blank_slots;
  // Why the query has no plan: its tree was too tall for the stack of the thread that prepared
  // it. Every run fails with it.
  std::optional<std::string> failure;
};

}  // namespace query::plan
