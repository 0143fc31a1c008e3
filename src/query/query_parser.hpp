#pragma once

// The recursive-descent parser behind parse_query, split over query_parser.cpp (tokens, terms,
// nesting bounds, entry points), query_form_parser.cpp (prologue, query forms, solution
// modifiers), solution_translation.cpp (their algebra), pattern_parser.cpp (graph patterns,
// triples, paths, VALUES) and expression_parser.cpp (expressions and aggregates). Internal to
// the query layer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/algebra.hpp"
#include "query/lexer.hpp"
#include "query/parser.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/iri_resolver.hpp"
#include "rdf/stack_guard.hpp"

namespace query {

// Thrown inside the parser only; parse_query turns it into a ParseError.
struct ParseFailure {
  SyntaxError error;
};

// What a SELECT, ASK, CONSTRUCT or DESCRIBE gathers before it is translated into the algebra.
struct SolutionClauses {
  struct Projected {
    Variable variable;
    std::optional<Expression> expression;  // set for (expression AS ?variable)
    std::size_t offset = 0;                // where the item starts, for messages
  };

  QueryForm form = QueryForm::Select;
  bool distinct = false;
  bool reduced = false;
  bool star = false;
  std::size_t select_offset = 0;  // the SELECT keyword, for messages
  std::vector<Projected> projection;
  GraphPattern where;
  bool has_group_by = false;
  std::vector<Expression> group_keys;
  std::vector<std::pair<Variable, Expression>> group_bindings;  // GROUP BY (expression AS ?v)
  std::vector<Expression> having;
  std::vector<OrderCondition> order;
  std::vector<AggregateBinding> aggregates;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> limit;
  std::optional<Values> values;
};

// A group graph pattern before its filters are applied: the filters of a group cover the whole
// group, and OPTIONAL turns them into the condition of its left join.
struct GroupParts {
  GraphPattern pattern;
  std::optional<Expression> filter;
};

// One subject-predicate-object element of a triples block before it joins a BGP: a plain triple
// or a path pattern.
using TriplesElement = std::variant<TriplePattern, PathPattern>;

class QueryParser {
 public:
  QueryParser(std::vector<Token> tokens, const ParseOptions& options);

  Query parse();

 private:
  friend class DepthGuard;
  friend class ChainGuard;

  // Tokens.
  const Token& peek(std::size_t ahead = 0) const;
  const Token& advance();
  bool is_keyword(std::string_view keyword, std::size_t ahead = 0) const;
  bool accept_keyword(std::string_view keyword);
  void expect_keyword(std::string_view keyword);
  bool accept(std::string_view punctuation);
  void expect(std::string_view punctuation);
  [[noreturn]] void fail(std::string message) const;
  [[noreturn]] void fail_at(std::size_t offset, std::string message) const;
  [[noreturn]] void fail_expected(std::string_view what) const;
  // Fails once the parser's recursion has come near the end of the thread's stack.
  void check_stack() const;

  // Terms.
  std::string resolve(std::string_view reference) const;
  std::string parse_iri();
  bool at_iri() const;
  Variable parse_variable();
  rdf::Term parse_literal();
  bool at_literal() const;
  rdf::Term parse_data_value();
  rdf::Term fresh_blank_node();
  Variable fresh_variable(std::string_view role);

  // Query forms and solution modifiers (query_parser.cpp).
  void parse_prologue();
  Query parse_query_form();
  void parse_select_clause(SolutionClauses& clauses);
  void parse_dataset_clauses(Query& query);
  GraphPattern parse_where_clause();
  void parse_solution_modifiers(SolutionClauses& clauses);
  void parse_group_clause(SolutionClauses& clauses);
  void parse_order_clause(SolutionClauses& clauses);
  void parse_limit_offset(SolutionClauses& clauses);
  std::uint64_t parse_count();
  GraphPattern parse_sub_select();
  GraphPattern translate(SolutionClauses clauses);
  GraphPattern translate_projection(SolutionClauses& clauses, GraphPattern pattern, bool grouped);
  void check_grouped_expression(const Expression& expression,
                                const rdf::HashSet<std::string>& allowed, std::size_t offset) const;

  // Graph patterns (pattern_parser.cpp).
  GraphPattern parse_group_graph_pattern();
  GroupParts parse_group_graph_pattern_parts();
  GroupParts parse_group_elements();
  bool at_triples_start() const;
  bool at_verb_start(bool allow_paths) const;
  bool accept_a();
  bool parse_pattern_element(GraphPattern& group);
  void parse_bind(GraphPattern& group);
  GraphPattern parse_triples_block();
  GraphPattern parse_union();
  Values parse_data_block();
  std::vector<TriplesElement> parse_triples_same_subject(bool allow_paths);
  void parse_property_list(const TermPattern& subject, bool allow_paths,
                           std::vector<TriplesElement>& out);
  void parse_object_list(const TermPattern& subject,
                         const std::variant<Variable, PropertyPath>& verb, bool allow_paths,
                         std::vector<TriplesElement>& out);
  TermPattern parse_graph_node(bool allow_paths, std::vector<TriplesElement>& out);
  TermPattern parse_var_or_term();
  TermPattern parse_var_or_iri();
  void add_element(const TermPattern& subject, const PropertyPath& path, const TermPattern& object,
                   std::vector<TriplesElement>& out);
  std::vector<TriplePattern> parse_construct_triples();
  void note_blank_node_label(const std::string& label);

  // Property paths (pattern_parser.cpp).
  PropertyPath parse_path();
  PropertyPath parse_path_sequence();
  PropertyPath parse_path_element();
  PropertyPath parse_path_primary();
  PropertyPath parse_negated_property_set();

  // Expressions (expression_parser.cpp).
  Expression parse_expression();
  Expression parse_or();
  Expression parse_and();
  Expression parse_relational();
  Expression parse_additive();
  Expression parse_multiplicative();
  Expression continue_multiplicative(Expression left);
  Expression parse_unary();
  Expression parse_primary();
  Expression parse_bracketted();
  Expression parse_constraint();
  std::vector<Expression> parse_expression_list();
  std::vector<Expression> parse_arguments();
  Expression parse_builtin_call();
  bool at_builtin_call() const;
  Expression parse_aggregate();
  Expression parse_iri_or_function();
  Expression parse_exists(bool negated);

  std::vector<Token> tokens_;
  rdf::StackGuard stack_;
  std::size_t index_ = 0;
  rdf::IriResolver iris_;
  rdf::HashMap<std::string, std::string> prefixes_;
  rdf::HashSet<std::string> bound_variables_;
  std::size_t nesting_ = 0;
  std::size_t height_ = 0;
  std::size_t blank_nodes_ = 0;
  std::size_t generated_variables_ = 0;
  // Where aggregates of the SELECT being parsed go; null where aggregates are not allowed.
  std::vector<AggregateBinding>* aggregates_ = nullptr;
  // Which basic graph pattern each blank-node label belongs to; a label may not span two.
  rdf::HashMap<std::string, std::size_t> label_blocks_;
  std::size_t block_ = 0;
  bool checking_labels_ = true;  // off in CONSTRUCT templates
};

// One level of syntactic nesting for the life of the guard: the parser recurses and the tree
// deepens. Past the bound, or near the end of the thread's stack, parsing fails rather than
// recursing further.
class DepthGuard {
 public:
  explicit DepthGuard(QueryParser& parser);
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  QueryParser& parser_;
};

// The links of a left-deep chain (a || b || c, joins of a group's elements, UNIONs, path
// sequences): each deepens the tree without recursion in the parser. The tree's height is
// bounded too, because every later walk of it recurses.
class ChainGuard {
 public:
  explicit ChainGuard(QueryParser& parser) : parser_(parser) {}
  ~ChainGuard();
  ChainGuard(const ChainGuard&) = delete;
  ChainGuard& operator=(const ChainGuard&) = delete;
  void add();

 private:
  QueryParser& parser_;
  std::size_t links_ = 0;
};

inline constexpr std::size_t kMaxNestingDepth = 256;
inline constexpr std::size_t kMaxTreeHeight = 2048;

}  // namespace query
