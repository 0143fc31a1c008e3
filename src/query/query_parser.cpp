#include "query/query_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <absl/strings/str_cat.h>

#include "query/name_characters.hpp"
#include "rdf/iri.hpp"
#include "rdf/utf8.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End:
      return "the end of the query";
    case TokenKind::Iri:
      return "<" + token.text + ">";
    case TokenKind::PrefixedName:
      return "'" + token.text + ":" + token.local + "'";
    case TokenKind::BlankNodeLabel:
      return "'_:" + token.text + "'";
    case TokenKind::Variable:
      return "'?" + token.text + "'";
    case TokenKind::LangTag:
      return "'@" + token.text + "'";
    case TokenKind::String:
      return "a string";
    default:
      return "'" + token.text + "'";
  }
}

// Line and column (both from 1, the column in characters) of a byte offset.
std::pair<std::size_t, std::size_t> locate(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

ParseError located(std::string_view text, const SyntaxError& error) {
  const auto [line, column] = locate(text, error.offset);
  return {absl::StrCat("line ", line, " column ", column, ": ", error.message)};
}

bool is_valid_variable_name(std::string_view name) {
  if (name.empty() || rdf::find_invalid_utf8(name)) return false;
  const char32_t first = chars::decode_at(name, 0).value;
  if (!chars::is_pn_chars_u(first) && !chars::is_digit(first)) return false;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto code_point = chars::decode_at(name, pos);
    if (!chars::is_varname_char(code_point.value)) return false;
    pos += code_point.length;
  }
  return true;
}

}  // namespace

// ---- tokens ----

QueryParser::QueryParser(std::vector<Token> tokens, const ParseOptions& options)
    : tokens_(std::move(tokens)), base_(options.base_iri) {
  if (base_) (void)iris_.set_base(*base_);  // checked by parse_query
  for (const auto& [prefix, iri] : options.prefixes) prefixes_[prefix] = iri;
  bound_variables_.insert(options.bound_variables.begin(), options.bound_variables.end());
}

const Token& QueryParser::peek(std::size_t ahead) const {
  return tokens_[std::min(index_ + ahead, tokens_.size() - 1)];
}

const Token& QueryParser::advance() {
  const Token& token = tokens_[index_];
  if (index_ + 1 < tokens_.size()) ++index_;
  return token;
}

bool QueryParser::is_keyword(std::string_view keyword, std::size_t ahead) const {
  const Token& token = peek(ahead);
  return token.kind == TokenKind::Name && equals_ignoring_case(token.text, keyword);
}

bool QueryParser::accept_keyword(std::string_view keyword) {
  if (!is_keyword(keyword)) return false;
  advance();
  return true;
}

void QueryParser::expect_keyword(std::string_view keyword) {
  if (!accept_keyword(keyword)) fail_expected(absl::StrCat("'", std::string(keyword), "'"));
}

bool QueryParser::accept(std::string_view punctuation) {
  if (!peek().is(punctuation)) return false;
  advance();
  return true;
}

void QueryParser::expect(std::string_view punctuation) {
  if (!accept(punctuation)) fail_expected(absl::StrCat("'", std::string(punctuation), "'"));
}

void QueryParser::fail(std::string message) const {
  fail_at(peek().offset, std::move(message));
}

void QueryParser::fail_at(std::size_t offset, std::string message) const {
  throw ParseFailure{{std::move(message), offset}};
}

void QueryParser::fail_expected(std::string_view what) const {
  fail(absl::StrCat("expected ", std::string(what), " but found ", describe(peek())));
}

DepthGuard::DepthGuard(QueryParser& parser) : parser_(parser) {
  ++parser_.nesting_;
  ++parser_.height_;
  if (parser_.nesting_ > kMaxNestingDepth) {
    parser_.fail(absl::StrCat("the query nests deeper than ", kMaxNestingDepth, " levels"));
  }
  if (parser_.height_ > kMaxTreeHeight) {
    parser_.fail(absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
}

DepthGuard::~DepthGuard() {
  --parser_.nesting_;
  --parser_.height_;
}

ChainGuard::~ChainGuard() {
  parser_.height_ -= links_;
}

void ChainGuard::add() {
  ++parser_.height_;
  ++links_;
  if (parser_.height_ > kMaxTreeHeight) {
    parser_.fail(absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
}

// ---- terms ----

std::string QueryParser::resolve(std::string_view reference) const {
  std::string scratch;
  const auto resolved = iris_.resolve(reference, scratch);
  if (!resolved) fail(resolved.error());
  return std::string(*resolved);
}

bool QueryParser::at_iri() const {
  return peek().kind == TokenKind::Iri || peek().kind == TokenKind::PrefixedName;
}

std::string QueryParser::parse_iri() {
  const Token& token = peek();
  if (token.kind == TokenKind::Iri) {
    std::string iri = resolve(token.text);
    advance();
    return iri;
  }
  if (token.kind != TokenKind::PrefixedName) fail_expected("an IRI");
  const auto found = prefixes_.find(token.text);
  if (found == prefixes_.end()) fail(absl::StrCat("undefined prefix '", token.text, ":'"));
  std::string iri = found->second + token.local;
  advance();
  return iri;
}

Variable QueryParser::parse_variable() {
  if (peek().kind != TokenKind::Variable) fail_expected("a variable");
  return Variable{advance().text};
}

bool QueryParser::at_literal() const {
  const Token& token = peek();
  return token.kind == TokenKind::String || token.is_number() || is_keyword("true") ||
         is_keyword("false");
}

rdf::Term QueryParser::parse_literal() {
  const Token& token = peek();
  switch (token.kind) {
    case TokenKind::Integer:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdInteger));
    case TokenKind::Decimal:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDecimal));
    case TokenKind::Double:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDouble));
    case TokenKind::String:
      break;
    default:
      if (is_keyword("true") || is_keyword("false")) {
        std::string value = is_keyword("true") ? "true" : "false";
        advance();
        return rdf::Term::typed(std::move(value), std::string(rdf::vocab::kXsdBoolean));
      }
      fail_expected("a literal");
  }
  std::string lexical = advance().text;
  if (peek().kind == TokenKind::LangTag)
    return rdf::Term::tagged(std::move(lexical), advance().text);
  if (accept("^^")) return rdf::Term::typed(std::move(lexical), parse_iri());
  return rdf::Term::literal(std::move(lexical));
}

rdf::Term QueryParser::parse_data_value() {
  if (at_iri()) return rdf::Term::iri(parse_iri());
  if (at_literal()) return parse_literal();
  fail_expected("an IRI, a literal or UNDEF");
}

rdf::Term QueryParser::fresh_blank_node() {
  return rdf::Term::blank(absl::StrCat(".b", blank_nodes_++));
}

Variable QueryParser::fresh_variable(std::string_view role) {
  return Variable{absl::StrCat(".", std::string(role), generated_variables_++)};
}

// ---- query forms ----

Query QueryParser::parse() {
  parse_prologue();
  Query query = parse_query_form();
  query.base_iri = base_;
  if (peek().kind != TokenKind::End) fail_expected("the end of the query");
  return query;
}

void QueryParser::parse_prologue() {
  while (true) {
    if (accept_keyword("BASE")) {
      if (peek().kind != TokenKind::Iri) fail_expected("an IRI");
      base_ = resolve(peek().text);
      if (auto set = iris_.set_base(*base_); !set) fail(set.error());
      advance();
    } else if (accept_keyword("PREFIX")) {
      const Token& name = peek();
      if (name.kind != TokenKind::PrefixedName || !name.local.empty()) {
        fail_expected("a prefix declaration like 'ex:'");
      }
      std::string prefix = advance().text;
      if (peek().kind != TokenKind::Iri) fail_expected("an IRI");
      prefixes_[prefix] = resolve(peek().text);
      advance();
    } else {
      return;
    }
  }
}

Query QueryParser::parse_query_form() {
  Query query;
  SolutionClauses clauses;
  if (is_keyword("SELECT")) {
    parse_select_clause(clauses);
    parse_dataset_clauses(query);
    clauses.where = parse_where_clause();
  } else if (accept_keyword("ASK")) {
    clauses.form = QueryForm::Ask;
    parse_dataset_clauses(query);
    clauses.where = parse_where_clause();
  } else if (accept_keyword("CONSTRUCT")) {
    clauses.form = QueryForm::Construct;
    if (peek().is("{")) {
      query.construct_template = parse_construct_triples();
      parse_dataset_clauses(query);
      clauses.where = parse_where_clause();
    } else {
      // CONSTRUCT WHERE { triples }: the template is the pattern.
      parse_dataset_clauses(query);
      expect_keyword("WHERE");
      query.construct_template = parse_construct_triples();
      clauses.where.value = Bgp{query.construct_template};
    }
  } else if (accept_keyword("DESCRIBE")) {
    clauses.form = QueryForm::Describe;
    if (accept("*")) {
      clauses.star = true;
    } else {
      do {
        query.describe_targets.push_back(parse_var_or_iri());
      } while (peek().kind == TokenKind::Variable || at_iri());
    }
    parse_dataset_clauses(query);
    if (is_keyword("WHERE") || peek().is("{")) clauses.where = parse_where_clause();
  } else {
    fail_expected("SELECT, CONSTRUCT, DESCRIBE or ASK");
  }
  query.form = clauses.form;
  parse_solution_modifiers(clauses);
  if (accept_keyword("VALUES")) clauses.values = parse_data_block();
  const bool describe_all = clauses.form == QueryForm::Describe && clauses.star;
  query.pattern = translate(std::move(clauses));
  if (describe_all) {
    for (auto& variable : in_scope_variables(query.pattern)) {
      query.describe_targets.emplace_back(std::move(variable));
    }
  }
  return query;
}

void QueryParser::parse_select_clause(SolutionClauses& clauses) {
  clauses.select_offset = peek().offset;
  expect_keyword("SELECT");
  if (accept_keyword("DISTINCT")) {
    clauses.distinct = true;
  } else if (accept_keyword("REDUCED")) {
    clauses.reduced = true;
  }
  if (accept("*")) {
    clauses.star = true;
    return;
  }
  auto* const outer = std::exchange(aggregates_, &clauses.aggregates);
  while (true) {
    const std::size_t offset = peek().offset;
    if (peek().kind == TokenKind::Variable) {
      clauses.projection.push_back({parse_variable(), std::nullopt, offset});
    } else if (accept("(")) {
      Expression expression = parse_expression();
      expect_keyword("AS");
      clauses.projection.push_back({parse_variable(), std::move(expression), offset});
      expect(")");
    } else {
      break;
    }
  }
  aggregates_ = outer;
  if (clauses.projection.empty()) fail_expected("a variable, '(' or '*'");
}

void QueryParser::parse_dataset_clauses(Query& query) {
  while (accept_keyword("FROM")) {
    if (!query.dataset) query.dataset.emplace();
    if (accept_keyword("NAMED")) {
      query.dataset->named_graphs.push_back(parse_iri());
    } else {
      query.dataset->default_graphs.push_back(parse_iri());
    }
  }
}

GraphPattern QueryParser::parse_where_clause() {
  accept_keyword("WHERE");
  auto* const outer = std::exchange(aggregates_, nullptr);
  GraphPattern pattern = parse_group_graph_pattern();
  aggregates_ = outer;
  return pattern;
}

void QueryParser::parse_solution_modifiers(SolutionClauses& clauses) {
  if (is_keyword("GROUP")) parse_group_clause(clauses);
  auto* const outer = std::exchange(aggregates_, &clauses.aggregates);
  if (accept_keyword("HAVING")) {
    do {
      clauses.having.push_back(parse_constraint());
    } while (peek().is("(") || at_builtin_call() || at_iri());
  }
  if (is_keyword("ORDER")) parse_order_clause(clauses);
  aggregates_ = outer;
  parse_limit_offset(clauses);
}

void QueryParser::parse_group_clause(SolutionClauses& clauses) {
  expect_keyword("GROUP");
  expect_keyword("BY");
  clauses.has_group_by = true;
  auto* const outer = std::exchange(aggregates_, nullptr);
  do {
    if (peek().kind == TokenKind::Variable) {
      clauses.group_keys.push_back(Expression{parse_variable()});
    } else if (accept("(")) {
      Expression expression = parse_expression();
      if (accept_keyword("AS")) {
        Variable variable = parse_variable();
        clauses.group_keys.push_back(Expression{variable});
        clauses.group_bindings.emplace_back(std::move(variable), std::move(expression));
      } else {
        clauses.group_keys.push_back(std::move(expression));
      }
      expect(")");
    } else if (at_builtin_call()) {
      clauses.group_keys.push_back(parse_builtin_call());
    } else if (at_iri()) {
      clauses.group_keys.push_back(parse_iri_or_function());
    } else {
      fail_expected("a grouping condition");
    }
  } while (peek().kind == TokenKind::Variable || peek().is("(") || at_builtin_call() || at_iri());
  aggregates_ = outer;
}

void QueryParser::parse_order_clause(SolutionClauses& clauses) {
  expect_keyword("ORDER");
  expect_keyword("BY");
  do {
    if (is_keyword("ASC") || is_keyword("DESC")) {
      const bool descending = is_keyword("DESC");
      advance();
      clauses.order.push_back({parse_bracketted(), descending});
    } else if (peek().kind == TokenKind::Variable) {
      clauses.order.push_back({Expression{parse_variable()}, false});
    } else {
      clauses.order.push_back({parse_constraint(), false});
    }
  } while (peek().kind == TokenKind::Variable || peek().is("(") || at_builtin_call() || at_iri() ||
           is_keyword("ASC") || is_keyword("DESC"));
}

void QueryParser::parse_limit_offset(SolutionClauses& clauses) {
  for (int clause = 0; clause < 2; ++clause) {
    if (!clauses.limit && accept_keyword("LIMIT")) {
      clauses.limit = parse_count();
    } else if (clauses.offset == 0 && accept_keyword("OFFSET")) {
      clauses.offset = parse_count();
    }
  }
}

std::uint64_t QueryParser::parse_count() {
  const Token& token = peek();
  if (token.kind != TokenKind::Integer || token.is_signed_number()) {
    fail_expected("an unsigned integer");
  }
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
  if (error != std::errc()) fail("the number is too large");
  advance();
  return value;
}

GraphPattern QueryParser::parse_sub_select() {
  SolutionClauses clauses;
  parse_select_clause(clauses);
  clauses.where = parse_where_clause();
  parse_solution_modifiers(clauses);
  if (accept_keyword("VALUES")) clauses.values = parse_data_block();
  return translate(std::move(clauses));
}

// ---- translation of the solution clauses ----

GraphPattern QueryParser::translate(SolutionClauses clauses) {
  GraphPattern pattern = std::move(clauses.where);
  for (auto& [variable, expression] : clauses.group_bindings) {
    pattern.value = Extend{std::move(pattern), std::move(variable), std::move(expression)};
  }
  const bool grouped = clauses.has_group_by || !clauses.aggregates.empty();
  if (grouped) {
    if (clauses.star && clauses.form == QueryForm::Select) {
      fail_at(clauses.select_offset, "SELECT * is not allowed in a grouped query");
    }
    pattern.value =
        Group{std::move(pattern), std::move(clauses.group_keys), std::move(clauses.aggregates)};
  }
  for (auto& condition : clauses.having) {
    pattern.value = Filter{std::move(condition), std::move(pattern)};
  }
  if (clauses.values) {
    pattern.value = Join{std::move(pattern), GraphPattern{std::move(*clauses.values)}};
  }
  std::vector<Variable> projected;
  if (clauses.form == QueryForm::Select) {
    if (clauses.star) {
      projected = in_scope_variables(pattern);
    } else {
      for (const auto& item : clauses.projection) projected.push_back(item.variable);
    }
    pattern = translate_projection(clauses, std::move(pattern), grouped);
  }
  if (!clauses.order.empty()) {
    pattern.value = OrderBy{std::move(pattern), std::move(clauses.order)};
  }
  if (clauses.form == QueryForm::Select) {
    pattern.value = Project{std::move(pattern), std::move(projected)};
  }
  if (clauses.distinct) pattern.value = Distinct{std::move(pattern)};
  if (clauses.reduced) pattern.value = Reduced{std::move(pattern)};
  if (clauses.offset != 0 || clauses.limit) {
    pattern.value = Slice{std::move(pattern), clauses.offset, clauses.limit};
  }
  return pattern;
}

// Adds an Extend for each (expression AS ?v) of the projection, in order, and checks what a
// grouped query may project: its grouping variables, aggregates, earlier projected expressions
// and the externally bound variables.
GraphPattern QueryParser::translate_projection(SolutionClauses& clauses, GraphPattern pattern,
                                               bool grouped) {
  absl::flat_hash_set<std::string> allowed(bound_variables_.begin(), bound_variables_.end());
  if (grouped) {
    for (const auto& variable : in_scope_variables(pattern)) allowed.insert(variable.name);
  }
  for (auto& item : clauses.projection) {
    if (!item.expression) {
      if (grouped && !allowed.contains(item.variable.name)) {
        fail_at(item.offset, absl::StrCat("?", item.variable.name,
                                          " is projected but neither grouped nor aggregated"));
      }
      continue;
    }
    if (grouped) check_grouped_expression(*item.expression, allowed, item.offset);
    const auto in_scope = in_scope_variables(pattern);
    if (std::ranges::find(in_scope, item.variable) != in_scope.end()) {
      fail_at(item.offset, absl::StrCat("?", item.variable.name,
                                        " is assigned by SELECT but is already in scope"));
    }
    allowed.insert(item.variable.name);
    pattern.value = Extend{std::move(pattern), item.variable, std::move(*item.expression)};
  }
  return pattern;
}

void QueryParser::check_grouped_expression(const Expression& expression,
                                           const absl::flat_hash_set<std::string>& allowed,
                                           std::size_t offset) const {
  if (const auto* variable = std::get_if<Variable>(&expression.value)) {
    if (!is_generated(*variable) && !allowed.contains(variable->name)) {
      fail_at(offset, absl::StrCat("?", variable->name,
                                   " is used in SELECT but neither grouped nor aggregated"));
    }
    return;
  }
  const auto check_all = [&](const std::vector<Expression>& list) {
    for (const auto& item : list) check_grouped_expression(item, allowed, offset);
  };
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Operation>) check_all(node.operands);
        if constexpr (std::is_same_v<Node, FunctionCall> || std::is_same_v<Node, Regex> ||
                      std::is_same_v<Node, Replace>) {
          check_all(node.arguments);
        }
      },
      expression.value);
}

// ---- public entry points ----

std::expected<Query, ParseError> parse_query(std::string_view text, const ParseOptions& options) {
  if (const auto bad = rdf::find_invalid_utf8(text)) {
    return std::unexpected(located(text, {"invalid UTF-8", *bad}));
  }
  auto unescaped = unescape_code_points(text);
  if (!unescaped) return std::unexpected(located(text, unescaped.error()));
  auto tokens = tokenize(*unescaped);
  if (!tokens) return std::unexpected(located(*unescaped, tokens.error()));
  if (options.base_iri) {
    if (auto base = rdf::parse_iri(*options.base_iri); !base) {
      return std::unexpected(ParseError{"Invalid base IRI: " + base.error()});
    }
  }
  for (const auto& name : options.bound_variables) {
    if (auto variable = make_variable(name); !variable) return std::unexpected(variable.error());
  }
  try {
    return QueryParser(std::move(*tokens), options).parse();
  } catch (const ParseFailure& failure) {
    return std::unexpected(located(*unescaped, failure.error));
  }
}

std::expected<Variable, ParseError> make_variable(std::string_view name) {
  if (!is_valid_variable_name(name))
    return std::unexpected(ParseError{"The variable name is invalid"});
  return Variable{std::string(name)};
}

}  // namespace query
