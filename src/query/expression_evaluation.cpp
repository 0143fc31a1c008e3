// Expressions: the operators with their own control flow (|| && ! BOUND IF COALESCE IN, EXISTS,
// BNODE) are evaluated here; every other operator and function goes to the function library or
// to the run's extension functions.

#include <array>

#include "query/evaluation.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

rdf::Term boolean_term(bool value) {
  return rdf::Term::typed(value ? "true" : "false", std::string(rdf::vocab::kXsdBoolean));
}

bool is_comparison(Operator op) {
  return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less ||
         op == Operator::Greater || op == Operator::LessOrEqual || op == Operator::GreaterOrEqual;
}

}  // namespace

std::optional<TermId> Evaluation::from_term(const std::optional<rdf::Term>& term) {
  if (!term) return std::nullopt;
  return intern(*term);
}

// A search that failed on a bound ends the run, rather than leaving one row's value unbound and
// granting the next row's search the bounds afresh.
std::optional<TermId> Evaluation::regex_result(const std::optional<rdf::Term>& term) {
  if (function_context_.regex_failure) {
    fail(EvaluationError::message(*function_context_.regex_failure));
    return std::nullopt;
  }
  return from_term(term);
}

std::optional<TermId> Evaluation::evaluate(const plan::Expression& expression, const Row& row,
                                           Scope scope) {
  if (stop_descent()) return std::nullopt;
  return std::visit(
      [&](const auto& node) -> std::optional<TermId> {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::SlotRef>) {
          const TermId value = row[node.slot];
          if (value == kUnbound) return std::nullopt;
          return value;
        } else if constexpr (std::is_same_v<Node, plan::ConstantRef>) {
          return constant(node.index);
        } else if constexpr (std::is_same_v<Node, plan::Operation>) {
          return operation(node, row, scope);
        } else if constexpr (std::is_same_v<Node, plan::FunctionCall>) {
          return call(node, row, scope);
        } else if constexpr (std::is_same_v<Node, plan::Regex>) {
          const auto args = arguments(node.arguments, row, scope);
          if (!args) return std::nullopt;
          return regex_result(call_regex(*args, function_context_));
        } else if constexpr (std::is_same_v<Node, plan::Replace>) {
          const auto args = arguments(node.arguments, row, scope);
          if (!args) return std::nullopt;
          return regex_result(call_replace(*args, function_context_));
        } else if constexpr (std::is_same_v<Node, plan::Exists>) {
          return intern(boolean_term(exists(node, row, scope)));
        }
      },
      expression.value);
}

std::optional<bool> Evaluation::boolean(const plan::Expression& expression, const Row& row,
                                        Scope scope) {
  if (stop_descent()) return std::nullopt;
  // Comparisons and connectives decide a filter without building their boolean literal.
  if (const auto* operation = std::get_if<plan::Operation>(&expression.value)) {
    if (const auto decided = condition(*operation, row, scope)) return *decided;
  } else if (const auto* exists_node = std::get_if<plan::Exists>(&expression.value)) {
    return exists(*exists_node, row, scope);
  }
  const auto value = evaluate(expression, row, scope);
  if (!value) return std::nullopt;
  return effective_boolean_value(term(*value));
}

std::optional<std::optional<bool>> Evaluation::condition(const plan::Operation& node,
                                                         const Row& row, Scope scope) {
  const auto& operands = node.operands;
  switch (node.op) {
    case Operator::Not: {
      const auto value = boolean(operands[0], row, scope);
      if (!value) return std::optional<bool>();
      return std::optional<bool>(!*value);
    }
    case Operator::Or:
    case Operator::And: {
      const bool deciding = node.op == Operator::Or;
      const auto left = boolean(operands[0], row, scope);
      if (left == deciding) return std::optional<bool>(deciding);
      const auto right = boolean(operands[1], row, scope);
      if (right == deciding) return std::optional<bool>(deciding);
      if (!left || !right) return std::optional<bool>();
      return std::optional<bool>(!deciding);
    }
    default:
      if (!is_comparison(node.op)) return std::nullopt;
  }
  const auto left = evaluate(operands[0], row, scope);
  const auto right = evaluate(operands[1], row, scope);
  if (!left || !right) return std::optional<bool>();
  const rdf::TermView a = term(*left), b = term(*right);
  // Two IRIs or blank nodes are equal exactly when they are the same term.
  if ((node.op == Operator::Equal || node.op == Operator::NotEqual) && !a.is_literal() &&
      !b.is_literal()) {
    return std::optional<bool>((*left == *right) == (node.op == Operator::Equal));
  }
  const std::array<rdf::TermView, 2> args = {a, b};
  const auto result = call_builtin(node.op, args, function_context_);
  if (!result) return std::optional<bool>();
  return effective_boolean_value(*result);
}

bool Evaluation::holds(const plan::Expression& expression, const Row& row, Scope scope) {
  return boolean(expression, row, scope).value_or(false);
}

bool Evaluation::exists(const plan::Exists& node, const Row& row, Scope scope) {
  // The tested solution is substituted into the whole pattern, sub-queries included.
  const Scope inner{&row, scope.graphs};
  auto solutions = evaluate(*node.pattern, row, inner);
  return solutions.next() != nullptr;
}

std::optional<std::vector<rdf::TermView>> Evaluation::arguments(
    const std::vector<plan::Expression>& list, const Row& row, Scope scope) {
  std::vector<rdf::TermView> out;
  out.reserve(list.size());
  for (const auto& item : list) {
    const auto value = evaluate(item, row, scope);
    if (!value) return std::nullopt;
    out.push_back(term(*value));
  }
  return out;
}

std::optional<TermId> Evaluation::call(const plan::FunctionCall& node, const Row& row,
                                       Scope scope) {
  const auto args = arguments(node.arguments, row, scope);
  if (!args) return std::nullopt;
  if (functions_) {
    if (const auto found = functions_->find(node.iri); found != functions_->end()) {
      return from_term(found->second(*args));
    }
  }
  return from_term(call_function_iri(node.iri, *args));
}

std::optional<TermId> Evaluation::operation(const plan::Operation& node, const Row& row,
                                            Scope scope) {
  const auto& operands = node.operands;
  if (const auto decided = condition(node, row, scope)) {
    if (!*decided) return std::nullopt;
    return intern(boolean_term(**decided));
  }
  switch (node.op) {
    case Operator::Bound: {
      const auto* variable = std::get_if<plan::SlotRef>(&operands[0].value);
      return intern(boolean_term(variable && row[variable->slot] != kUnbound));
    }
    case Operator::If: {
      const auto condition = boolean(operands[0], row, scope);
      if (!condition) return std::nullopt;
      return evaluate(operands[*condition ? 1 : 2], row, scope);
    }
    case Operator::Coalesce:
      for (const auto& operand : operands) {
        if (const auto value = evaluate(operand, row, scope)) return value;
      }
      return std::nullopt;
    case Operator::In:
    case Operator::NotIn: {
      const auto tested = evaluate(operands[0], row, scope);
      if (!tested) return std::nullopt;
      bool errors = false;
      for (std::size_t i = 1; i < operands.size(); ++i) {
        const auto candidate = evaluate(operands[i], row, scope);
        const auto equal = candidate ? values_equal(term(*tested), term(*candidate)) : std::nullopt;
        if (equal == true) return intern(boolean_term(node.op == Operator::In));
        errors = errors || !equal;
      }
      if (errors) return std::nullopt;
      return intern(boolean_term(node.op == Operator::NotIn));
    }
    case Operator::BNode: {
      if (operands.empty()) return fresh_blank_node();
      const auto label = evaluate(operands[0], row, scope);
      if (!label) return std::nullopt;
      const rdf::TermView text = term(*label);
      if (!text.is_literal() || !(text.datatype.empty() || text.datatype == rdf::kXsdString) ||
          !text.language.empty()) {
        return std::nullopt;
      }
      const auto [it, inserted] = blank_labels_.try_emplace(std::string(text.value), 0);
      if (inserted) it->second = fresh_blank_node();
      return it->second;
    }
    default:
      break;
  }
  const auto args = arguments(operands, row, scope);
  if (!args) return std::nullopt;
  return from_term(call_builtin(node.op, *args, function_context_));
}

}  // namespace query
