// The prologue, the four query forms and their clauses, gathered into SolutionClauses.

#include <charconv>
#include <utility>

#include "query/query_parser.hpp"
#include "rdf/try.hpp"

namespace query {

// Reads any mix of BASE and PREFIX declarations, in any order, and returns at the first token that
// starts neither. Each PREFIX IRI is resolved against the base in force at that point, so a later
// BASE leaves it unchanged. Declaring a name again overwrites the earlier IRI.
Parsed<void> QueryParser::parse_prologue() {
  while (true) {
    if (accept_keyword("BASE")) {
      if (peek().kind != TokenKind::Iri) return fail_expected("an IRI");
      // Resolved in place: a chain of relative bases must not copy the growing base at each link.
      if (auto rebased = iris_.rebase(peek().text); !rebased) return fail(rebased.error());
      advance();
    } else if (accept_keyword("PREFIX")) {
      const Token& name = peek();
      // Only a prefix with an empty local part is a declaration, such as 'ex:'. 'ex:p' is rejected
      // here.
      if (name.kind != TokenKind::PrefixedName || !name.local.empty()) {
        return fail_expected("a prefix declaration like 'ex:'");
      }
      std::string prefix = advance().text;
      if (peek().kind != TokenKind::Iri) return fail_expected("an IRI");
      prefixes_[prefix] = VB_TRY(resolve(peek().text));
      advance();
    } else {
      return {};
    }
  }
}

Parsed<Query> QueryParser::parse_query_form() {
  Query query;
  SolutionClauses clauses;
  // SELECT is only peeked at here, because parse_select_clause records the keyword's offset before
  // it consumes it.
  if (is_keyword("SELECT")) {
    VB_TRY(parse_select_clause(clauses));
    VB_TRY(parse_dataset_clauses(query));
    clauses.where = VB_TRY(parse_where_clause());
  } else if (accept_keyword("ASK")) {
    clauses.form = QueryForm::Ask;
    VB_TRY(parse_dataset_clauses(query));
    clauses.where = VB_TRY(parse_where_clause());
  } else if (accept_keyword("CONSTRUCT")) {
    clauses.form = QueryForm::Construct;
    if (peek().is("{")) {
      query.construct_template = VB_TRY(parse_construct_triples());
      VB_TRY(parse_dataset_clauses(query));
      clauses.where = VB_TRY(parse_where_clause());
    } else {
      // CONSTRUCT WHERE { triples }: the template is the pattern.
      VB_TRY(parse_dataset_clauses(query));
      VB_TRY(expect_keyword("WHERE"));
      query.construct_template = VB_TRY(parse_construct_triples());
      // In the short form the WHERE pattern is a BGP of the same triples, so the template is
      // copied into it.
      clauses.where.value = Bgp{query.construct_template};
    }
  } else if (accept_keyword("DESCRIBE")) {
    clauses.form = QueryForm::Describe;
    if (accept("*")) {
      clauses.star = true;
    } else {
      // DESCRIBE takes one or more variables or IRIs, and the list ends at the first token that is
      // neither.
      do {
        query.describe_targets.push_back(VB_TRY(parse_var_or_iri()));
      } while (peek().kind == TokenKind::Variable || at_iri());
    }
    VB_TRY(parse_dataset_clauses(query));
    // WHERE is optional for DESCRIBE. Without it, clauses.where keeps its default-constructed
    // pattern.
    if (is_keyword("WHERE") || peek().is("{")) clauses.where = VB_TRY(parse_where_clause());
  } else {
    return fail_expected("SELECT, CONSTRUCT, DESCRIBE or ASK");
  }
  query.form = clauses.form;
  VB_TRY(parse_solution_modifiers(clauses));
  if (accept_keyword("VALUES")) clauses.values = VB_TRY(parse_data_block());
  // Read before translate consumes the clauses.
  const bool describe_all = clauses.form == QueryForm::Describe && clauses.star;
  query.pattern = VB_TRY(translate(std::move(clauses)));
  if (describe_all) {
    // DESCRIBE * describes every variable in scope in the translated pattern.
    for (auto& variable : in_scope_variables(query.pattern)) {
      query.describe_targets.emplace_back(std::move(variable));
    }
  }
  return query;
}

// Records the SELECT offset and takes DISTINCT or REDUCED, at most one of them. Then it takes
// either '*' or a non-empty list of variables and (expression AS ?v) items.
Parsed<void> QueryParser::parse_select_clause(SolutionClauses& clauses) {
  clauses.select_offset = peek().offset;
  VB_TRY(expect_keyword("SELECT"));
  if (accept_keyword("DISTINCT")) {
    clauses.distinct = true;
  } else if (accept_keyword("REDUCED")) {
    clauses.reduced = true;
  }
  if (accept("*")) {
    clauses.star = true;
    return {};
  }
  // While the projection is parsed, aggregate calls are collected into this SELECT's list. The
  // enclosing pointer, which may be null, is restored at the end.
  auto* const outer = std::exchange(aggregates_, &clauses.aggregates);
  while (true) {
    const std::size_t offset = peek().offset;
    if (peek().kind == TokenKind::Variable) {
      clauses.projection.push_back({take_variable(), std::nullopt, offset});
    } else if (accept("(")) {
      Expression expression;
      VB_TRY(parse_expression(expression));
      VB_TRY(expect_keyword("AS"));
      Variable variable = VB_TRY(parse_variable());
      clauses.projection.push_back({std::move(variable), std::move(expression), offset});
      VB_TRY(expect(")"));
    } else {
      break;
    }
  }
  aggregates_ = outer;
  // For example, "SELECT WHERE {...}" has no projection and fails here.
  if (clauses.projection.empty()) return fail_expected("a variable, '(' or '*'");
  return {};
}

// Each FROM adds to the dataset. The dataset is created only at the first FROM, so a query without
// FROM keeps an empty optional rather than an empty dataset.
Parsed<void> QueryParser::parse_dataset_clauses(Query& query) {
  while (accept_keyword("FROM")) {
    if (!query.dataset) query.dataset.emplace();
    if (accept_keyword("NAMED")) {
      query.dataset->named_graphs.push_back(VB_TRY(parse_iri()));
    } else {
      query.dataset->default_graphs.push_back(VB_TRY(parse_iri()));
    }
  }
  return {};
}

Parsed<GraphPattern> QueryParser::parse_where_clause() {
  accept_keyword("WHERE");
  // A null pointer forbids aggregates directly inside the group pattern. A nested sub-select
  // installs its own list.
  auto* const outer = std::exchange(aggregates_, nullptr);
  GraphPattern pattern = VB_TRY(parse_group_graph_pattern());
  aggregates_ = outer;
  return pattern;
}

// Clause order is fixed: GROUP BY, HAVING, ORDER BY, then LIMIT/OFFSET. GROUP BY is parsed before
// this SELECT's aggregate list is swapped in, so grouping keys cannot hold aggregates. HAVING and
// ORDER BY can.
Parsed<void> QueryParser::parse_solution_modifiers(SolutionClauses& clauses) {
  if (is_keyword("GROUP")) VB_TRY(parse_group_clause(clauses));
  auto* const outer = std::exchange(aggregates_, &clauses.aggregates);
  if (accept_keyword("HAVING")) {
    // HAVING takes one or more constraints, for as long as the next token can start one.
    do {
      VB_TRY(parse_constraint(clauses.having.emplace_back()));
    } while (peek().is("(") || at_builtin_call() || at_iri());
  }
  if (is_keyword("ORDER")) VB_TRY(parse_order_clause(clauses));
  aggregates_ = outer;
  return parse_limit_offset(clauses);
}

Parsed<void> QueryParser::parse_group_clause(SolutionClauses& clauses) {
  VB_TRY(expect_keyword("GROUP"));
  VB_TRY(expect_keyword("BY"));
  clauses.has_group_by = true;
  auto* const outer = std::exchange(aggregates_, nullptr);
  do {
    if (peek().kind == TokenKind::Variable) {
      clauses.group_keys.push_back(Expression{take_variable()});
    } else if (accept("(")) {
      Expression expression;
      VB_TRY(parse_expression(expression));
      if (accept_keyword("AS")) {
        Variable variable = VB_TRY(parse_variable());
        // With AS, the key becomes a reference to ?v, and the pair (?v, expression) is kept in
        // group_bindings.
        clauses.group_keys.push_back(Expression{variable});
        clauses.group_bindings.emplace_back(std::move(variable), std::move(expression));
      } else {
        clauses.group_keys.push_back(std::move(expression));
      }
      VB_TRY(expect(")"));
    } else if (at_builtin_call()) {
      VB_TRY(parse_builtin_call(clauses.group_keys.emplace_back()));
    } else if (at_iri()) {
      VB_TRY(parse_iri_or_function(clauses.group_keys.emplace_back()));
    } else {
      return fail_expected("a grouping condition");
    }
  } while (peek().kind == TokenKind::Variable || peek().is("(") || at_builtin_call() || at_iri());
  aggregates_ = outer;
  return {};
}

Parsed<void> QueryParser::parse_order_clause(SolutionClauses& clauses) {
  VB_TRY(expect_keyword("ORDER"));
  VB_TRY(expect_keyword("BY"));
  do {
    if (is_keyword("ASC") || is_keyword("DESC")) {
      // Decided before advance moves past the keyword.
      const bool descending = is_keyword("DESC");
      advance();
      OrderCondition& condition = clauses.order.emplace_back();
      condition.descending = descending;
      VB_TRY(parse_bracketted(condition.expression));
    } else if (peek().kind == TokenKind::Variable) {
      // A bare variable sorts ascending.
      clauses.order.push_back({Expression{take_variable()}, false});
    } else {
      VB_TRY(parse_constraint(clauses.order.emplace_back().expression));
    }
  } while (peek().kind == TokenKind::Variable || peek().is("(") || at_builtin_call() || at_iri() ||
           is_keyword("ASC") || is_keyword("DESC"));
  return {};
}

// LIMIT and OFFSET, each at most once, in either order.
Parsed<void> QueryParser::parse_limit_offset(SolutionClauses& clauses) {
  // Two rounds let LIMIT and OFFSET each appear at most once, in either order. For "OFFSET 5 LIMIT
  // 10", the first round takes OFFSET and the second takes LIMIT. A separate flag is needed
  // because offset defaults to 0 and is not optional. A repeated clause is left unconsumed.
  bool has_offset = false;
  for (int clause = 0; clause < 2; ++clause) {
    if (!clauses.limit && accept_keyword("LIMIT")) {
      clauses.limit = VB_TRY(parse_count());
    } else if (!has_offset && accept_keyword("OFFSET")) {
      clauses.offset = VB_TRY(parse_count());
      has_offset = true;
    }
  }
  return {};
}

Parsed<std::uint64_t> QueryParser::parse_count() {
  const Token& token = peek();
  // Signed integers such as +5 are rejected.
  if (token.kind != TokenKind::Integer || token.is_signed_number()) {
    return fail_expected("an unsigned integer");
  }
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
  // A value beyond 64 bits, such as 18446744073709551616, makes from_chars report out of range.
  // The token is not consumed, so the message points at it.
  if (error != std::errc()) return fail("the number is too large");
  advance();
  return value;
}

// Parses SELECT, WHERE, modifiers and VALUES as parse_query_form does, but with no dataset
// clauses. The result is the translated pattern, nested in place.
Parsed<GraphPattern> QueryParser::parse_sub_select() {
  SolutionClauses clauses;
  VB_TRY(parse_select_clause(clauses));
  clauses.where = VB_TRY(parse_where_clause());
  VB_TRY(parse_solution_modifiers(clauses));
  if (accept_keyword("VALUES")) clauses.values = VB_TRY(parse_data_block());
  return translate(std::move(clauses));
}

}  // namespace query
