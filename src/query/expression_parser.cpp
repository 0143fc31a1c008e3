#include <absl/strings/str_cat.h>

#include "query/builtins.hpp"
#include "query/query_parser.hpp"

namespace query {

namespace {

struct AggregateName {
  std::string_view name;
  AggregateFunction function;
};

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

Expression QueryParser::parse_expression() {
  DepthGuard guard(*this);
  return parse_or();
}

Expression QueryParser::parse_or() {
  ChainGuard chain(*this);
  Expression left = parse_and();
  while (accept("||")) {
    chain.add();
    left = make_operation(Operator::Or, std::move(left), parse_and());
  }
  return left;
}

Expression QueryParser::parse_and() {
  ChainGuard chain(*this);
  Expression left = parse_relational();
  while (accept("&&")) {
    chain.add();
    left = make_operation(Operator::And, std::move(left), parse_relational());
  }
  return left;
}

Expression QueryParser::parse_relational() {
  Expression left = parse_additive();
  static constexpr std::pair<std::string_view, Operator> kComparisons[] = {
      {"=", Operator::Equal},   {"!=", Operator::NotEqual},    {"<", Operator::Less},
      {">", Operator::Greater}, {"<=", Operator::LessOrEqual}, {">=", Operator::GreaterOrEqual},
  };
  for (const auto& [symbol, op] : kComparisons) {
    if (accept(symbol)) return make_operation(op, std::move(left), parse_additive());
  }
  const bool negated = is_keyword("NOT") && is_keyword("IN", 1);
  if (negated) advance();
  if (!accept_keyword("IN")) return left;
  std::vector<Expression> operands;
  operands.push_back(std::move(left));
  for (auto& item : parse_expression_list()) operands.push_back(std::move(item));
  return Expression{Operation{negated ? Operator::NotIn : Operator::In, std::move(operands)}};
}

// A signed number right after an operand is the operator and the number in one token: "?x -1"
// subtracts 1.
Expression QueryParser::parse_additive() {
  ChainGuard chain(*this);
  Expression left = parse_multiplicative();
  while (true) {
    if (peek().is("+") || peek().is("-")) {
      const Operator op = advance().text == "+" ? Operator::Add : Operator::Subtract;
      chain.add();
      left = make_operation(op, std::move(left), parse_multiplicative());
    } else if (peek().is_signed_number()) {
      const Operator op = peek().text[0] == '+' ? Operator::Add : Operator::Subtract;
      Token& token = tokens_[index_];
      token.text.erase(0, 1);
      chain.add();
      left =
          make_operation(op, std::move(left), continue_multiplicative(Expression{parse_literal()}));
    } else {
      return left;
    }
  }
}

Expression QueryParser::parse_multiplicative() {
  return continue_multiplicative(parse_unary());
}

Expression QueryParser::continue_multiplicative(Expression left) {
  ChainGuard chain(*this);
  while (peek().is("*") || peek().is("/")) {
    const Operator op = advance().text == "*" ? Operator::Multiply : Operator::Divide;
    chain.add();
    left = make_operation(op, std::move(left), parse_unary());
  }
  return left;
}

Expression QueryParser::parse_unary() {
  static constexpr std::pair<std::string_view, Operator> kUnary[] = {
      {"!", Operator::Not}, {"+", Operator::UnaryPlus}, {"-", Operator::UnaryMinus}};
  for (const auto& [symbol, op] : kUnary) {
    if (accept(symbol)) {
      DepthGuard guard(*this);
      return make_operation(op, parse_primary());
    }
  }
  return parse_primary();
}

Expression QueryParser::parse_primary() {
  const Token& token = peek();
  if (token.is("(")) return parse_bracketted();
  if (token.kind == TokenKind::Variable) return Expression{parse_variable()};
  if (at_iri()) return parse_iri_or_function();
  if (at_literal()) return Expression{parse_literal()};
  if (at_builtin_call()) return parse_builtin_call();
  fail_expected("an expression");
}

Expression QueryParser::parse_bracketted() {
  expect("(");
  Expression expression = parse_expression();
  expect(")");
  return expression;
}

Expression QueryParser::parse_constraint() {
  if (peek().is("(")) return parse_bracketted();
  if (at_builtin_call()) return parse_builtin_call();
  if (at_iri()) return parse_iri_or_function();
  fail_expected("'(', a built-in call or a function call");
}

std::vector<Expression> QueryParser::parse_expression_list() {
  std::vector<Expression> list;
  expect("(");
  if (accept(")")) return list;
  do {
    list.push_back(parse_expression());
  } while (accept(","));
  expect(")");
  return list;
}

bool QueryParser::at_builtin_call() const {
  const Token& token = peek();
  if (token.kind != TokenKind::Name) return false;
  if (is_keyword("NOT")) return is_keyword("EXISTS", 1);
  if (is_keyword("EXISTS") || is_keyword("REGEX") || is_keyword("REPLACE")) return true;
  for (const auto& aggregate : kAggregates) {
    if (is_keyword(aggregate.name)) return true;
  }
  return find_builtin(token.text).has_value();
}

Expression QueryParser::parse_builtin_call() {
  if (accept_keyword("EXISTS")) return parse_exists(false);
  if (accept_keyword("NOT")) {
    expect_keyword("EXISTS");
    return parse_exists(true);
  }
  for (const auto& aggregate : kAggregates) {
    if (is_keyword(aggregate.name)) return parse_aggregate();
  }
  const Token& name = peek();
  const bool regex = is_keyword("REGEX");
  const bool replace = is_keyword("REPLACE");
  const auto builtin = find_builtin(name.text);
  std::string written = name.text;
  advance();
  DepthGuard guard(*this);
  std::vector<Expression> arguments = parse_expression_list();
  const std::size_t min = regex ? 2 : replace ? 3 : builtin->min_arguments;
  const std::size_t max = regex ? 3 : replace ? 4 : builtin->max_arguments;
  if (arguments.size() < min || arguments.size() > max) {
    const std::string expected = min == max          ? absl::StrCat(min)
                                 : max == kUnbounded ? absl::StrCat("at least ", min)
                                                     : absl::StrCat(min, " to ", max);
    fail(absl::StrCat("wrong number of arguments for ", written, ": ", arguments.size(),
                      ", expected ", expected));
  }
  if (regex) return Expression{Regex{std::move(arguments)}};
  if (replace) return Expression{Replace{std::move(arguments)}};
  if (builtin->op == Operator::Bound && !std::holds_alternative<Variable>(arguments[0].value)) {
    fail("BOUND takes a variable");
  }
  return Expression{Operation{builtin->op, std::move(arguments)}};
}

// An aggregate is replaced by a fresh variable that the SELECT's Group binds.
Expression QueryParser::parse_aggregate() {
  if (aggregates_ == nullptr) {
    fail("aggregates are allowed only in SELECT, HAVING and ORDER BY");
  }
  AggregateBinding binding;
  for (const auto& aggregate : kAggregates) {
    if (is_keyword(aggregate.name)) binding.aggregate.function = aggregate.function;
  }
  advance();
  DepthGuard guard(*this);
  expect("(");
  binding.aggregate.distinct = accept_keyword("DISTINCT");
  auto* const collector = std::exchange(aggregates_, nullptr);
  if (binding.aggregate.function == AggregateFunction::Count && accept("*")) {
    // COUNT(*) counts solutions; it has no argument.
  } else {
    binding.aggregate.argument = parse_expression();
  }
  if (binding.aggregate.function == AggregateFunction::GroupConcat && accept(";")) {
    expect_keyword("SEPARATOR");
    expect("=");
    if (peek().kind != TokenKind::String) fail_expected("a string");
    binding.aggregate.separator = advance().text;
  }
  aggregates_ = collector;
  expect(")");
  binding.variable = fresh_variable("agg");
  Variable variable = binding.variable;
  aggregates_->push_back(std::move(binding));
  return Expression{std::move(variable)};
}

Expression QueryParser::parse_iri_or_function() {
  std::string iri = parse_iri();
  if (!peek().is("(")) return Expression{rdf::Term::iri(std::move(iri))};
  DepthGuard guard(*this);
  return Expression{FunctionCall{std::move(iri), parse_arguments()}};
}

std::vector<Expression> QueryParser::parse_arguments() {
  expect("(");
  std::vector<Expression> arguments;
  if (accept(")")) return arguments;
  if (is_keyword("DISTINCT")) fail("DISTINCT is allowed only in aggregates");
  do {
    arguments.push_back(parse_expression());
  } while (accept(","));
  expect(")");
  return arguments;
}

Expression QueryParser::parse_exists(bool negated) {
  auto* const collector = std::exchange(aggregates_, nullptr);
  Expression exists{Exists{parse_group_graph_pattern()}};
  aggregates_ = collector;
  return negated ? make_operation(Operator::Not, std::move(exists)) : exists;
}

}  // namespace query
