#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "query/tree_variant.hpp"
#include "rdf/box.hpp"
#include "rdf/term.hpp"

// The SPARQL algebra of a parsed query: plain data that later stages walk and rewrite in place
// and that copies as a value.
namespace query {

using rdf::Box;

// Patterns, expressions and paths form one tree family; see AlgebraTrees at the end.
struct AlgebraTrees;

struct Variable {
  std::string name;  // without '?' or '$'

  friend bool operator==(const Variable&, const Variable&) = default;
  friend std::strong_ordering operator<=>(const Variable&, const Variable&) = default;
};

// Variables the parser invents (aggregate results, the joints of path sequences) carry names
// no query text can write, so they never clash with the query's own and never show in SELECT *.
bool is_generated(const Variable& variable);

// A position of a triple or path pattern. Blank nodes stay terms: they act as variables that no
// solution reports.
using TermPattern = std::variant<rdf::Term, Variable>;

struct TriplePattern {
  TermPattern subject;
  TermPattern predicate;
  TermPattern object;
};

struct PropertyPath;

struct PathInverse {
  Box<PropertyPath> path;
};
struct PathSequence {
  Box<PropertyPath> left;
  Box<PropertyPath> right;
};
struct PathAlternative {
  Box<PropertyPath> left;
  Box<PropertyPath> right;
};
enum class Repetition : std::uint8_t { ZeroOrMore, OneOrMore, ZeroOrOne };
struct PathRepetition {
  Repetition kind = Repetition::ZeroOrMore;
  Box<PropertyPath> path;
};
// Any predicate but these IRIs, followed forwards. Inverse members become PathInverse over a set
// of their own.
struct PathNegatedSet {
  std::vector<rdf::Term> iris;
};

struct PropertyPath {
  // An rdf::Term alternative is a single predicate IRI.
  TreeVariant<AlgebraTrees, rdf::Term, PathInverse, PathSequence, PathAlternative, PathRepetition,
              PathNegatedSet>
      value;
};

// Every operator and built-in call except REGEX, REPLACE and EXISTS, which have node types of
// their own. IRI and URI are one operator, as are isIRI and isURI.
enum class Operator : std::uint8_t {
  Or,
  And,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessOrEqual,
  GreaterOrEqual,
  In,
  NotIn,
  Add,
  Subtract,
  Multiply,
  Divide,
  UnaryPlus,
  UnaryMinus,
  Not,
  Str,
  Lang,
  LangMatches,
  Datatype,
  Bound,
  Iri,
  BNode,
  Rand,
  Abs,
  Ceil,
  Floor,
  Round,
  Concat,
  SubStr,
  StrLen,
  UCase,
  LCase,
  EncodeForUri,
  Contains,
  StrStarts,
  StrEnds,
  StrBefore,
  StrAfter,
  Year,
  Month,
  Day,
  Hours,
  Minutes,
  Seconds,
  Timezone,
  Tz,
  Now,
  Uuid,
  StrUuid,
  Md5,
  Sha1,
  Sha256,
  Sha384,
  Sha512,
  Coalesce,
  If,
  StrLang,
  StrDt,
  SameTerm,
  IsIri,
  IsBlank,
  IsLiteral,
  IsNumeric,
};

struct Expression;
struct GraphPattern;

// An operator applied to its operands. IN and NOT IN take the tested expression first, then
// the list; BOUND takes a variable expression.
struct Operation {
  Operator op = Operator::And;
  std::vector<Expression> operands;
};
// A call of a function named by IRI (casts and extension functions).
struct FunctionCall {
  std::string iri;
  std::vector<Expression> arguments;
};
// REGEX(text, pattern[, flags]).
struct Regex {
  std::vector<Expression> arguments;
};
// REPLACE(text, pattern, replacement[, flags]).
struct Replace {
  std::vector<Expression> arguments;
};
// EXISTS { pattern }; NOT EXISTS is Not over it.
struct Exists {
  Box<GraphPattern> pattern;
};

struct Expression {
  TreeVariant<AlgebraTrees, Variable, rdf::Term, Operation, FunctionCall, Regex, Replace, Exists>
      value;
};

enum class AggregateFunction : std::uint8_t { Count, Sum, Min, Max, Avg, Sample, GroupConcat };

struct Aggregate {
  AggregateFunction function = AggregateFunction::Count;
  bool distinct = false;
  std::optional<Expression> argument;  // empty for COUNT(*)
  std::string separator = " ";         // GROUP_CONCAT only
};

struct AggregateBinding {
  Variable variable;
  Aggregate aggregate;
};

struct OrderCondition {
  Expression expression;
  bool descending = false;
};

struct Bgp {
  std::vector<TriplePattern> triples;
};
struct PathPattern {
  TermPattern subject;
  PropertyPath path;
  TermPattern object;
};
struct Join {
  Box<GraphPattern> left;
  Box<GraphPattern> right;
};
struct LeftJoin {
  Box<GraphPattern> left;
  Box<GraphPattern> right;
  std::optional<Expression> condition;
};
struct Union {
  Box<GraphPattern> left;
  Box<GraphPattern> right;
};
// LATERAL: the right side is evaluated once per solution of the left side.
struct Lateral {
  Box<GraphPattern> left;
  Box<GraphPattern> right;
};
struct Filter {
  Expression condition;
  Box<GraphPattern> inner;
};
struct Graph {
  TermPattern name;  // an IRI or a variable
  Box<GraphPattern> inner;
};
struct Extend {
  Box<GraphPattern> inner;
  Variable variable;
  Expression expression;
};
struct Minus {
  Box<GraphPattern> left;
  Box<GraphPattern> right;
};
// Inline data; an empty optional is UNDEF.
struct Values {
  std::vector<Variable> variables;
  std::vector<std::vector<std::optional<rdf::Term>>> rows;
};
struct Service {
  TermPattern name;
  Box<GraphPattern> inner;
  bool silent = false;
};
struct OrderBy {
  Box<GraphPattern> inner;
  std::vector<OrderCondition> conditions;
};
struct Project {
  Box<GraphPattern> inner;
  std::vector<Variable> variables;
};
struct Distinct {
  Box<GraphPattern> inner;
};
struct Reduced {
  Box<GraphPattern> inner;
};
struct Slice {
  Box<GraphPattern> inner;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> limit;
};
// Groups the inner solutions by the keys (no keys: one group, even over no solutions) and binds
// each aggregate's variable per group.
struct Group {
  Box<GraphPattern> inner;
  std::vector<Expression> keys;
  std::vector<AggregateBinding> aggregates;
};

struct GraphPattern {
  TreeVariant<AlgebraTrees, Bgp, PathPattern, Join, LeftJoin, Union, Lateral, Filter, Graph, Extend,
              Minus, Values, Service, OrderBy, Project, Distinct, Reduced, Slice, Group>
      value;
};

// What a node of the family is when it waits in a work list.
struct AlgebraTrees {
  using Node = std::variant<decltype(GraphPattern::value), decltype(Expression::value),
                            decltype(PropertyPath::value)>;
};

enum class QueryForm : std::uint8_t { Select, Construct, Describe, Ask };

// FROM and FROM NAMED.
struct QueryDataset {
  std::vector<std::string> default_graphs;
  std::vector<std::string> named_graphs;
};

struct Query {
  QueryForm form = QueryForm::Select;
  std::optional<QueryDataset> dataset;
  std::optional<std::string> base_iri;
  // The WHERE clause with the solution modifiers applied; a SELECT ends in a Project.
  GraphPattern pattern;
  std::vector<TriplePattern> construct_template;  // CONSTRUCT only
  std::vector<TermPattern> describe_targets;      // DESCRIBE only
};

// Operations built by moving their operands in; a braced operand list would copy them.
Expression make_operation(Operator op, Expression operand);
Expression make_operation(Operator op, Expression left, Expression right);

// The variables a pattern binds, as SPARQL's in-scope rules define them, in order of first
// appearance, each once; generated variables are left out.
std::vector<Variable> in_scope_variables(const GraphPattern& pattern);

}  // namespace query
