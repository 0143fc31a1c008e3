#pragma once

// The recursive-descent parser behind parse_query, split over query_parser.cpp (tokens, terms,
// nesting bounds, entry points), query_form_parser.cpp (prologue, query forms, solution
// modifiers), solution_translation.cpp (their algebra), pattern_parser.cpp (graph patterns,
// triples, paths, VALUES) and expression_parser.cpp (expressions and aggregates). Internal to
// the query layer.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/algebra.hpp"
#include "query/lexer.hpp"
#include "query/parser.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/iri_resolver.hpp"
#include "rdf/stack_guard.hpp"

namespace query {

// What each step of the parser hands back: its result, or the first fault, which ends the parse
// and which parse_query locates in the text.
//
// The productions of expressions, property paths and graph nodes recurse deeply and hand most
// results up unchanged, so they write the tree into a slot the caller owns rather than return it:
// a returned tree would be moved once more at every level.
template <typename T>
using Parsed = std::expected<T, SyntaxError>;

class DepthGuard;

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

  Parsed<Query> parse();

 private:
  friend class DepthGuard;
  friend class ChainGuard;

  // Tokens.
  const Token& peek(std::size_t ahead = 0) const;
  const Token& advance();
  bool is_keyword(std::string_view keyword, std::size_t ahead = 0) const;
  bool accept_keyword(std::string_view keyword);
  Parsed<void> expect_keyword(std::string_view keyword);
  bool accept(std::string_view punctuation);
  Parsed<void> expect(std::string_view punctuation);
  [[nodiscard]] std::unexpected<SyntaxError> fail(std::string message) const;
  [[nodiscard]] std::unexpected<SyntaxError> fail_at(std::size_t offset, std::string message) const;
  [[nodiscard]] std::unexpected<SyntaxError> fail_expected(std::string_view what) const;
  // Fails once the parser's recursion has come near the end of the thread's stack.
  Parsed<void> check_stack() const;
  // One more level of nesting, held until the guard goes; fails past the bounds.
  Parsed<DepthGuard> descend();

  // Terms.
  Parsed<std::string> resolve(std::string_view reference) const;
  Parsed<std::string> parse_iri();
  bool at_iri() const;
  Parsed<Variable> parse_variable();
  // The variable token at hand, which the caller has already seen.
  Variable take_variable();
  Parsed<rdf::Term> parse_literal();
  bool at_literal() const;
  Parsed<rdf::Term> parse_data_value();
  rdf::Term fresh_blank_node();
  Variable fresh_variable(std::string_view role);

  // Query forms and solution modifiers (query_form_parser.cpp).
  Parsed<void> parse_prologue();
  Parsed<Query> parse_query_form();
  Parsed<void> parse_select_clause(SolutionClauses& clauses);
  Parsed<void> parse_dataset_clauses(Query& query);
  Parsed<GraphPattern> parse_where_clause();
  Parsed<void> parse_solution_modifiers(SolutionClauses& clauses);
  Parsed<void> parse_group_clause(SolutionClauses& clauses);
  Parsed<void> parse_order_clause(SolutionClauses& clauses);
  Parsed<void> parse_limit_offset(SolutionClauses& clauses);
  Parsed<std::uint64_t> parse_count();
  Parsed<GraphPattern> parse_sub_select();
  Parsed<GraphPattern> translate(SolutionClauses clauses);
  Parsed<GraphPattern> translate_projection(SolutionClauses& clauses, GraphPattern pattern,
                                            bool grouped);
  Parsed<void> check_grouped_expression(const Expression& expression,
                                        const rdf::HashSet<std::string>& allowed,
                                        std::size_t offset) const;

  // Graph patterns (pattern_parser.cpp).
  Parsed<GraphPattern> parse_group_graph_pattern();
  Parsed<GroupParts> parse_group_graph_pattern_parts();
  Parsed<GroupParts> parse_group_elements();
  bool at_triples_start() const;
  bool at_verb_start(bool allow_paths) const;
  bool accept_a();
  Parsed<bool> parse_pattern_element(GraphPattern& group);
  Parsed<void> parse_bind(GraphPattern& group);
  Parsed<GraphPattern> parse_triples_block();
  Parsed<GraphPattern> parse_union();
  Parsed<Values> parse_data_block();
  Parsed<std::vector<TriplesElement>> parse_triples_same_subject(bool allow_paths);
  Parsed<void> parse_property_list(const TermPattern& subject, bool allow_paths,
                                   std::vector<TriplesElement>& out);
  Parsed<void> parse_object_list(const TermPattern& subject,
                                 const std::variant<Variable, PropertyPath>& verb, bool allow_paths,
                                 std::vector<TriplesElement>& out);
  Parsed<void> parse_graph_node(bool allow_paths, TermPattern& node,
                                std::vector<TriplesElement>& out);
  Parsed<void> parse_var_or_term(TermPattern& out);
  Parsed<TermPattern> parse_var_or_iri();
  Parsed<void> add_element(const TermPattern& subject, const PropertyPath& path,
                           const TermPattern& object, std::vector<TriplesElement>& out);
  Parsed<std::vector<TriplePattern>> parse_construct_triples();
  Parsed<void> note_blank_node_label(const std::string& label);

  // Property paths (pattern_parser.cpp).
  Parsed<void> parse_path(PropertyPath& out);
  Parsed<void> parse_path_sequence(PropertyPath& out);
  Parsed<void> parse_path_element(PropertyPath& out);
  Parsed<void> parse_path_primary(PropertyPath& out);
  Parsed<PropertyPath> parse_negated_property_set();

  // Expressions (expression_parser.cpp).
  Parsed<void> parse_expression(Expression& out);
  Parsed<void> parse_or(Expression& out);
  Parsed<void> parse_and(Expression& out);
  Parsed<void> parse_relational(Expression& out);
  Parsed<void> parse_additive(Expression& out);
  Parsed<void> parse_multiplicative(Expression& out);
  Parsed<void> continue_multiplicative(Expression& left);
  Parsed<void> parse_unary(Expression& out);
  Parsed<void> parse_primary(Expression& out);
  Parsed<void> parse_bracketted(Expression& out);
  Parsed<void> parse_constraint(Expression& out);
  Parsed<std::vector<Expression>> parse_expression_list();
  Parsed<std::vector<Expression>> parse_arguments();
  Parsed<void> parse_builtin_call(Expression& out);
  bool at_builtin_call() const;
  Parsed<void> parse_aggregate(Expression& out);
  Parsed<void> parse_iri_or_function(Expression& out);
  Parsed<void> parse_exists(bool negated, Expression& out);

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
// deepens. QueryParser::descend hands one out only within the bounds and while the thread's stack
// has room, so parsing fails rather than recursing further.
class DepthGuard {
 public:
  DepthGuard(DepthGuard&& other) noexcept : parser_(std::exchange(other.parser_, nullptr)) {}
  DepthGuard& operator=(DepthGuard&&) = delete;
  ~DepthGuard();

 private:
  friend class QueryParser;
  explicit DepthGuard(QueryParser& parser);

  QueryParser* parser_;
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
  Parsed<void> add();

 private:
  QueryParser& parser_;
  std::size_t links_ = 0;
};

inline constexpr std::size_t kMaxNestingDepth = 256;
inline constexpr std::size_t kMaxTreeHeight = 2048;

}  // namespace query
