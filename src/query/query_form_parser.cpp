// The prologue, the four query forms and their clauses, gathered into SolutionClauses.

#include <charconv>
#include <utility>

#include "query/query_parser.hpp"

namespace query {

void QueryParser::parse_prologue() {
  while (true) {
    if (accept_keyword("BASE")) {
      if (peek().kind != TokenKind::Iri) fail_expected("an IRI");
      // Resolved in place: a chain of relative bases must not copy the growing base at each link.
      if (auto rebased = iris_.rebase(peek().text); !rebased) fail(rebased.error());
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

// LIMIT and OFFSET, each at most once, in either order.
void QueryParser::parse_limit_offset(SolutionClauses& clauses) {
  bool has_offset = false;
  for (int clause = 0; clause < 2; ++clause) {
    if (!clauses.limit && accept_keyword("LIMIT")) {
      clauses.limit = parse_count();
    } else if (!has_offset && accept_keyword("OFFSET")) {
      clauses.offset = parse_count();
      has_offset = true;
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

}  // namespace query
