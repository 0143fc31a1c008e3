/*
 * Parses SPARQL expressions by recursive descent, one method per precedence level from || down
 * through &&, comparisons, + and -, * and /, unary operators and primaries. Each method writes its
 * result into an Expression passed by reference, and binary levels fold operands
 * left-associatively with make_operation. Failures travel up as Parsed errors through VB_TRY.
 * Nesting is guarded by descend()'s DepthGuard, and long operator chains by ChainGuard. Aggregates
 * are collected through the aggregates_ pointer and replaced by fresh variables; the pointer is
 * cleared inside an aggregate's argument and inside EXISTS, so aggregates there are rejected.
 */
#include <absl/strings/str_cat.h>

#include "query/builtins.hpp"
#include "query/query_parser.hpp"
#include "rdf/try.hpp"

namespace query {

namespace {

struct AggregateName {
  std::string_view name;
  AggregateFunction function;
};

// The aggregate keywords with their functions, searched in turn by at_builtin_call,
// parse_builtin_call and parse_aggregate.
constexpr AggregateName kAggregates[] = {
    {"COUNT", AggregateFunction::Count},
    {"SUM", AggregateFunction::Sum},
    {"MIN", AggregateFunction::Min},
    {"MAX", AggregateFunction::Max},
    {"AVG", AggregateFunction::Avg},
    {"SAMPLE", AggregateFunction::Sample},
    {"GROUP_CONCAT", AggregateFunction::GroupConcat},
};

}  // namespace

// Entry point for every full expression, including bracketed ones, list items and call arguments,
// so each such nesting takes one depth level before parsing starts at the lowest-precedence level.
Parsed<void> QueryParser::parse_expression(Expression& out) {
  const DepthGuard guard = VB_TRY(descend());
  return parse_or(out);
}

Parsed<void> QueryParser::parse_or(Expression& out) {
  ChainGuard chain(*this);
  VB_TRY(parse_and(out));
  // Left-associative: "a || b || c" gives Or(Or(a, b), c), because out is rebuilt around the
  // previous result on each round.
  while (accept("||")) {
    // Each further operand is registered with the chain guard, and a failure there ends the parse.
    VB_TRY(chain.add());
    Expression right;
    VB_TRY(parse_and(right));
    out = make_operation(Operator::Or, std::move(out), std::move(right));
  }
  return {};
}

Parsed<void> QueryParser::parse_and(Expression& out) {
  ChainGuard chain(*this);
  VB_TRY(parse_relational(out));
  while (accept("&&")) {
    VB_TRY(chain.add());
    Expression right;
    VB_TRY(parse_relational(right));
    out = make_operation(Operator::And, std::move(out), std::move(right));
  }
  return {};
}

Parsed<void> QueryParser::parse_relational(Expression& out) {
  // Only one comparison is taken, so in "a < b < c" the second "<" is left for the caller.
  VB_TRY(parse_additive(out));
  static constexpr std::pair<std::string_view, Operator> kComparisons[] = {
      {"=", Operator::Equal},   {"!=", Operator::NotEqual},    {"<", Operator::Less},
      {">", Operator::Greater}, {"<=", Operator::LessOrEqual}, {">=", Operator::GreaterOrEqual},
  };
  for (const auto& [symbol, op] : kComparisons) {
    if (accept(symbol)) {
      Expression right;
      VB_TRY(parse_additive(right));
      out = make_operation(op, std::move(out), std::move(right));
      return {};
    }
  }
  // NOT is read as negation only when IN is the next token, looked at without consuming; otherwise
  // nothing is consumed and the bare operand is returned.
  const bool negated = is_keyword("NOT") && is_keyword("IN", 1);
  if (negated) advance();
  if (!accept_keyword("IN")) return {};
  std::vector<Expression> operands;
  // The left operand becomes the first operand of In or NotIn, followed by the list items; "?x IN
  // ()" gives a one-operand operation.
  operands.push_back(std::move(out));
  for (auto& item : VB_TRY(parse_expression_list())) operands.push_back(std::move(item));
  out = Expression{Operation{negated ? Operator::NotIn : Operator::In, std::move(operands)}};
  return {};
}

// A signed number right after an operand is the operator and the number in one token: "?x -1"
// subtracts 1.
Parsed<void> QueryParser::parse_additive(Expression& out) {
  ChainGuard chain(*this);
  VB_TRY(parse_multiplicative(out));
  while (true) {
    // A separate "+" or "-" token: the right side is a full multiplicative term.
    if (peek().is("+") || peek().is("-")) {
      const Operator op = advance().text == "+" ? Operator::Add : Operator::Subtract;
      VB_TRY(chain.add());
      Expression right;
      VB_TRY(parse_multiplicative(right));
      out = make_operation(op, std::move(out), std::move(right));
    } else if (peek().is_signed_number()) {
      const Operator op = peek().text[0] == '+' ? Operator::Add : Operator::Subtract;
      Token& token = tokens_[index_];
      token.text.erase(0, 1);
      VB_TRY(chain.add());
      Expression right{VB_TRY(parse_literal())};
      VB_TRY(continue_multiplicative(right));
      out = make_operation(op, std::move(out), std::move(right));
    } else {
      return {};
    }
  }
}

// Split in two so the signed-number path in parse_additive can continue a term after its literal.
Parsed<void> QueryParser::parse_multiplicative(Expression& out) {
  VB_TRY(parse_unary(out));
  return continue_multiplicative(out);
}

Parsed<void> QueryParser::continue_multiplicative(Expression& left) {
  ChainGuard chain(*this);
  while (peek().is("*") || peek().is("/")) {
    const Operator op = advance().text == "*" ? Operator::Multiply : Operator::Divide;
    VB_TRY(chain.add());
    Expression right;
    VB_TRY(parse_unary(right));
    left = make_operation(op, std::move(left), std::move(right));
  }
  return {};
}

Parsed<void> QueryParser::parse_unary(Expression& out) {
  static constexpr std::pair<std::string_view, Operator> kUnary[] = {
      {"!", Operator::Not}, {"+", Operator::UnaryPlus}, {"-", Operator::UnaryMinus}};
  for (const auto& [symbol, op] : kUnary) {
    // The operand is a primary rather than another unary expression.
    if (accept(symbol)) {
      const DepthGuard guard = VB_TRY(descend());
      VB_TRY(parse_primary(out));
      out = make_operation(op, std::move(out));
      return {};
    }
  }
  return parse_primary(out);
}

// Alternatives are tried in order: bracket, variable, IRI or function call, literal, built-in
// call; fail_expected reports when none fits.
Parsed<void> QueryParser::parse_primary(Expression& out) {
  const Token& token = peek();
  if (token.is("(")) return parse_bracketted(out);
  if (token.kind == TokenKind::Variable) {
    out.value = take_variable();
    return {};
  }
  if (at_iri()) return parse_iri_or_function(out);
  if (at_literal()) {
    out = Expression{VB_TRY(parse_literal())};
    return {};
  }
  if (at_builtin_call()) return parse_builtin_call(out);
  return fail_expected("an expression");
}

Parsed<void> QueryParser::parse_bracketted(Expression& out) {
  VB_TRY(expect("("));
  VB_TRY(parse_expression(out));
  return expect(")");
}

// A constraint admits only a bracketed expression, a built-in call or a function call; a bare
// variable or literal fails.
Parsed<void> QueryParser::parse_constraint(Expression& out) {
  if (peek().is("(")) return parse_bracketted(out);
  if (at_builtin_call()) return parse_builtin_call(out);
  if (at_iri()) return parse_iri_or_function(out);
  return fail_expected("'(', a built-in call or a function call");
}

Parsed<std::vector<Expression>> QueryParser::parse_expression_list() {
  std::vector<Expression> list;
  VB_TRY(expect("("));
  // "()" yields an empty list; a trailing comma fails inside parse_expression at the ")".
  if (accept(")")) return list;
  do {
    // emplace_back supplies the slot that the item is parsed into directly.
    VB_TRY(parse_expression(list.emplace_back()));
  } while (accept(","));
  VB_TRY(expect(")"));
  return list;
}

bool QueryParser::at_builtin_call() const {
  const Token& token = peek();
  if (token.kind != TokenKind::Name) return false;
  // NOT counts as a call only when EXISTS follows, so "NOT IN" is left to parse_relational.
  if (is_keyword("NOT")) return is_keyword("EXISTS", 1);
  if (is_keyword("EXISTS") || is_keyword("REGEX") || is_keyword("REPLACE")) return true;
  for (const auto& aggregate : kAggregates) {
    if (is_keyword(aggregate.name)) return true;
  }
  return find_builtin(token.text).has_value();
}

// Expects to be called only after at_builtin_call accepted the current token, which is what lets
// builtin be dereferenced below for names other than REGEX and REPLACE.
Parsed<void> QueryParser::parse_builtin_call(Expression& out) {
  if (accept_keyword("EXISTS")) return parse_exists(false, out);
  if (accept_keyword("NOT")) {
    VB_TRY(expect_keyword("EXISTS"));
    return parse_exists(true, out);
  }
  for (const auto& aggregate : kAggregates) {
    if (is_keyword(aggregate.name)) return parse_aggregate(out);
  }
  const Token& name = peek();
  const bool regex = is_keyword("REGEX");
  const bool replace = is_keyword("REPLACE");
  const auto builtin = find_builtin(name.text);
  // The spelling is copied before advance() moves past the token, for the argument-count message.
  std::string written = name.text;
  advance();
  const DepthGuard guard = VB_TRY(descend());
  std::vector<Expression> arguments = VB_TRY(parse_expression_list());
  // REGEX takes 2 to 3 and REPLACE 3 to 4 arguments; every other call uses its table entry's
  // bounds.
  const std::size_t min = regex ? 2 : replace ? 3 : builtin->min_arguments;
  const std::size_t max = regex ? 3 : replace ? 4 : builtin->max_arguments;
  if (arguments.size() < min || arguments.size() > max) {
    // For example bounds 2 and 3 give "2 to 3", an unbounded maximum with minimum 1 gives "at
    // least 1", and equal bounds give just the number.
    const std::string expected = min == max          ? absl::StrCat(min)
                                 : max == kUnbounded ? absl::StrCat("at least ", min)
                                                     : absl::StrCat(min, " to ", max);
    return fail(absl::StrCat("wrong number of arguments for ", written, ": ", arguments.size(),
                             ", expected ", expected));
  }
  if (regex) {
    out = Expression{Regex{std::move(arguments)}};
  } else if (replace) {
    out = Expression{Replace{std::move(arguments)}};
  } else if (builtin->op == Operator::Bound &&
             !std::holds_alternative<Variable>(arguments[0].value)) {
    return fail("BOUND takes a variable");
  } else {
    out = Expression{Operation{builtin->op, std::move(arguments)}};
  }
  return {};
}

// An aggregate is replaced by a fresh variable that the SELECT's Group binds.
Parsed<void> QueryParser::parse_aggregate(Expression& out) {
  // aggregates_ is null outside the allowed clauses and also while inside another aggregate or
  // EXISTS, so nested aggregates fail here too.
  if (aggregates_ == nullptr) {
    return fail("aggregates are allowed only in SELECT, HAVING and ORDER BY");
  }
  AggregateBinding binding;
  for (const auto& aggregate : kAggregates) {
    // The function is taken from whichever table entry matches the current keyword.
    if (is_keyword(aggregate.name)) binding.aggregate.function = aggregate.function;
  }
  advance();
  const DepthGuard guard = VB_TRY(descend());
  VB_TRY(expect("("));
  binding.aggregate.distinct = accept_keyword("DISTINCT");
  // Cleared while the argument is parsed so an aggregate inside it is rejected, then restored
  // before the binding is recorded.
  auto* const collector = std::exchange(aggregates_, nullptr);
  if (binding.aggregate.function == AggregateFunction::Count && accept("*")) {
    // COUNT(*) counts solutions; it has no argument.
  } else {
    VB_TRY(parse_expression(binding.aggregate.argument.emplace()));
  }
  // GROUP_CONCAT may end with "; SEPARATOR = <string>", and the string token's text is kept as the
  // separator.
  if (binding.aggregate.function == AggregateFunction::GroupConcat && accept(";")) {
    VB_TRY(expect_keyword("SEPARATOR"));
    VB_TRY(expect("="));
    if (peek().kind != TokenKind::String) return fail_expected("a string");
    binding.aggregate.separator = advance().text;
  }
  aggregates_ = collector;
  VB_TRY(expect(")"));
  // The aggregate expression itself becomes the fresh variable, and the binding is appended to the
  // collector for the grouping step to bind.
  binding.variable = fresh_variable("agg");
  out = Expression{binding.variable};
  aggregates_->push_back(std::move(binding));
  return {};
}

Parsed<void> QueryParser::parse_iri_or_function(Expression& out) {
  std::string iri = VB_TRY(parse_iri());
  // An IRI followed by "(" is a function call; otherwise it is an IRI term.
  if (!peek().is("(")) {
    out = Expression{rdf::Term::iri(std::move(iri))};
    return {};
  }
  const DepthGuard guard = VB_TRY(descend());
  std::vector<Expression> arguments = VB_TRY(parse_arguments());
  out = Expression{FunctionCall{std::move(iri), std::move(arguments)}};
  return {};
}

// Like parse_expression_list, but rejects DISTINCT before the first argument.
Parsed<std::vector<Expression>> QueryParser::parse_arguments() {
  VB_TRY(expect("("));
  std::vector<Expression> arguments;
  if (accept(")")) return arguments;
  if (is_keyword("DISTINCT")) return fail("DISTINCT is allowed only in aggregates");
  do {
    VB_TRY(parse_expression(arguments.emplace_back()));
  } while (accept(","));
  VB_TRY(expect(")"));
  return arguments;
}

Parsed<void> QueryParser::parse_exists(bool negated, Expression& out) {
  // The EXISTS body is a graph pattern, and aggregates are disabled inside it; NOT EXISTS becomes
  // Not applied to the Exists node.
  auto* const collector = std::exchange(aggregates_, nullptr);
  out = Expression{Exists{VB_TRY(parse_group_graph_pattern())}};
  aggregates_ = collector;
  if (negated) out = make_operation(Operator::Not, std::move(out));
  return {};
}

}  // namespace query
