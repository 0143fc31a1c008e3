// Expressions: the operators with their own control flow (|| && ! BOUND IF COALESCE IN, EXISTS,
// BNODE) are evaluated here; every other operator and function goes to the function library or
// to the run's extension functions. A filter runs once per candidate solution, so what it only
// tests (comparisons, term tests, STR, LANG and DATATYPE as their operands) is read from views
// of the stored terms and never interned.

#include <array>

#include "query/evaluation.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

// The operators that decide how their operands are evaluated; all others are plain functions of
// their evaluated arguments.
bool is_control(Operator op) {
  // Only IF, COALESCE and BNODE are kept from the plain-function shortcut in boolean(). ||, &&, !,
  // BOUND and IN never get there, because condition() decides them first.
  return op == Operator::If || op == Operator::Coalesce || op == Operator::BNode;
}

}  // namespace

std::optional<TermId> Evaluation::from_term(const std::optional<rdf::Term>& term) {
  // Interning here is what turns a computed function value into a run-local id.
  if (!term) return std::nullopt;
  return intern(*term);
}

// A search that failed on a bound ends the run, rather than leaving one row's value unbound and
// granting the next row's search the bounds afresh.
std::optional<TermId> Evaluation::regex_result(const std::optional<rdf::Term>& term) {
  // regex_failure is read from the shared function context that call_regex and call_replace were
  // given.
  if (function_context_.regex_failure) {
    fail(EvaluationError::message(*function_context_.regex_failure));
    return std::nullopt;
  }
  return from_term(term);
}

TermId Evaluation::boolean_id(bool value) {
  // Indexed by the bool: false uses slot 0 and true uses slot 1. kUnbound marks a literal not yet
  // interned, so each boolean literal is interned at most once per run.
  TermId& id = boolean_ids_[value];
  if (id == kUnbound) {
    id = intern(rdf::TermView::typed(value ? "true" : "false", rdf::vocab::kXsdBoolean));
  }
  return id;
}

std::optional<TermId> Evaluation::evaluate(const plan::Expression& expression, const Row& row,
                                           Scope scope) {
  if (stop_descent()) return std::nullopt;
  return std::visit(
      [&](const auto& node) -> std::optional<TermId> {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::SlotRef>) {
          // An unbound variable is an expression error, not a value.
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
          // EXISTS never errs; it always yields one of the two boolean literals.
          return boolean_id(exists(node, row, scope));
        }
      },
      expression.value);
}

std::optional<rdf::TermView> Evaluation::view(const plan::Expression& expression, const Row& row,
                                              Scope scope) {
  // Variables and constants are viewed directly: constant views were built up front and slot ids
  // resolve through term().
  if (const auto* slot = std::get_if<plan::SlotRef>(&expression.value)) {
    const TermId value = row[slot->slot];
    if (value == kUnbound) return std::nullopt;
    return term(value);
  }
  if (const auto* constant = std::get_if<plan::ConstantRef>(&expression.value)) {
    return constant_views_[constant->index];
  }
  // STR, LANG and DATATYPE take a part of a term that is already stored.
  if (const auto* operation = std::get_if<plan::Operation>(&expression.value);
      operation && is_term_part(operation->op) && operation->operands.size() == 1) {
    // Nested STR, LANG or DATATYPE calls recurse here without passing through evaluate, so the
    // depth check is repeated.
    if (stop_descent()) return std::nullopt;
    const auto whole = view(operation->operands[0], row, scope);
    if (!whole) return std::nullopt;
    return term_part(operation->op, *whole);
  }
  // Any other expression is fully evaluated, which may intern its value.
  const auto value = evaluate(expression, row, scope);
  if (!value) return std::nullopt;
  return term(*value);
}

std::optional<bool> Evaluation::boolean(const plan::Expression& expression, const Row& row,
                                        Scope scope) {
  if (stop_descent()) return std::nullopt;
  // Conditions, and functions whose value is only tested, decide a filter without interning
  // their value.
  if (const auto* operation = std::get_if<plan::Operation>(&expression.value)) {
    // Try condition() first, so connectives, comparisons and term tests never build a boolean
    // literal.
    switch (condition(*operation, row, scope)) {
      case Verdict::False:
        return false;
      case Verdict::True:
        return true;
      case Verdict::Error:
        return std::nullopt;
      case Verdict::NotACondition:
        break;
    }
    // Non-control functions are computed as plain terms and tested directly, skipping interning.
    if (!is_control(operation->op)) {
      const auto value = plain_function(*operation, row, scope);
      if (!value) return std::nullopt;
      return effective_boolean_value(*value);
    }
  } else if (const auto* exists_node = std::get_if<plan::Exists>(&expression.value)) {
    return exists(*exists_node, row, scope);
  }
  // What remains are control operators, variables, constants, function calls and regex calls.
  const auto value = evaluate(expression, row, scope);
  if (!value) return std::nullopt;
  return effective_boolean_value(term(*value));
}

namespace {

Evaluation::Verdict verdict(std::optional<bool> value) {
  if (!value) return Evaluation::Verdict::Error;
  return *value ? Evaluation::Verdict::True : Evaluation::Verdict::False;
}

}  // namespace

Evaluation::Verdict Evaluation::condition(const plan::Operation& node, const Row& row,
                                          Scope scope) {
  const auto& operands = node.operands;
  switch (node.op) {
    case Operator::Not: {
      const auto value = boolean(operands[0], row, scope);
      // Negation passes errors through unchanged.
      return verdict(value ? std::optional(!*value) : std::nullopt);
    }
    case Operator::Or:
    case Operator::And: {
      // The deciding value is true for || and false for &&. An operand that equals it settles the
      // result even if the other operand errs. For example, error || true is True, but error &&
      // true is Error.
      const bool deciding = node.op == Operator::Or;
      const auto left = boolean(operands[0], row, scope);
      // Comparing an optional with a bool is false when the optional is empty, so an erroring left
      // side goes on to test the right side.
      if (left == deciding) return verdict(deciding);
      const auto right = boolean(operands[1], row, scope);
      if (right == deciding) return verdict(deciding);
      if (!left || !right) return Verdict::Error;
      return verdict(!deciding);
    }
    case Operator::Bound: {
      const auto* variable = std::get_if<plan::SlotRef>(&operands[0].value);
      // Only a plain variable can be bound; any other operand is False.
      return verdict(variable && row[variable->slot] != kUnbound);
    }
    case Operator::In:
    case Operator::NotIn: {
      // An error in the tested value makes the whole test an error.
      const auto tested = view(operands[0], row, scope);
      if (!tested) return Verdict::Error;
      bool errors = false;
      // The first equal candidate decides at once. Errors matter only when no candidate matches,
      // so 2 IN (1/0, 2) is true, but 3 IN (1/0, 2) is an error.
      for (std::size_t i = 1; i < operands.size(); ++i) {
        const auto candidate = view(operands[i], row, scope);
        const auto equal = candidate ? values_equal(*tested, *candidate) : std::nullopt;
        if (equal == true) return verdict(node.op == Operator::In);
        errors = errors || !equal;
      }
      if (errors) return Verdict::Error;
      return verdict(node.op == Operator::NotIn);
    }
    default:
      break;
  }
  std::array<rdf::TermView, 2> args;
  // Only boolean tests of at most two operands fit the fixed argument array; anything else is left
  // to operation() or boolean().
  if (!is_boolean_test(node.op) || operands.size() > args.size()) return Verdict::NotACondition;
  bool failed = false;
  // Every operand is viewed even after one fails. Slots of failed operands are never used, because
  // failure returns Error.
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const auto value = view(operands[i], row, scope);
    if (value) args[i] = *value;
    failed = failed || !value;
  }
  if (failed) return Verdict::Error;
  return verdict(call_boolean_test(node.op, std::span(args.data(), operands.size())));
}

bool Evaluation::holds(const plan::Expression& expression, const Row& row, Scope scope) {
  return boolean(expression, row, scope).value_or(false);
}

bool Evaluation::exists(const plan::Exists& node, const Row& row, Scope scope) {
  // The tested solution is substituted into the whole pattern, sub-queries included.
  const Scope inner{&row, &row, scope.graphs};
  auto solutions = evaluate(*node.pattern, row, inner);
  // Only the first solution is pulled.
  return solutions.next() != nullptr;
}

std::optional<std::vector<rdf::TermView>> Evaluation::arguments(
    const std::vector<plan::Expression>& list, const Row& row, Scope scope) {
  std::vector<rdf::TermView> out;
  out.reserve(list.size());
  for (const auto& item : list) {
    const auto value = view(item, row, scope);
    // The first failing argument fails the whole call, and later arguments are not evaluated.
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

std::optional<TermId> Evaluation::call(const plan::FunctionCall& node, const Row& row,
                                       Scope scope) {
  const auto args = arguments(node.arguments, row, scope);
  if (!args) return std::nullopt;
  // A run's extension function with the same IRI is used in preference to the library's.
  if (functions_) {
    if (const auto found = functions_->find(node.iri); found != functions_->end()) {
      return from_term(found->second(*args));
    }
  }
  return from_term(call_function_iri(node.iri, *args));
}

std::optional<rdf::Term> Evaluation::plain_function(const plan::Operation& node, const Row& row,
                                                    Scope scope) {
  const auto args = arguments(node.operands, row, scope);
  if (!args) return std::nullopt;
  return call_builtin(node.op, *args, function_context_);
}

std::optional<TermId> Evaluation::operation(const plan::Operation& node, const Row& row,
                                            Scope scope) {
  const auto& operands = node.operands;
  // Condition operators become boolean literals here, and an error becomes an empty result.
  switch (condition(node, row, scope)) {
    case Verdict::False:
      return boolean_id(false);
    case Verdict::True:
      return boolean_id(true);
    case Verdict::Error:
      return std::nullopt;
    case Verdict::NotACondition:
      break;
  }
  switch (node.op) {
    case Operator::If: {
      // Only the chosen branch is evaluated; an error in the condition is an error of the whole
      // IF.
      const auto condition = boolean(operands[0], row, scope);
      if (!condition) return std::nullopt;
      return evaluate(operands[*condition ? 1 : 2], row, scope);
    }
    case Operator::Coalesce:
      // Gives the first operand that evaluates without error; no operands, or all of them erring,
      // gives an error.
      for (const auto& operand : operands) {
        if (const auto value = evaluate(operand, row, scope)) return value;
      }
      return std::nullopt;
    case Operator::BNode: {
      // Without a label, every evaluation makes a new blank node.
      if (operands.empty()) return fresh_blank_node();
      const auto label = evaluate(operands[0], row, scope);
      if (!label) return std::nullopt;
      const rdf::TermView text = term(*label);
      // The label must be a literal with no language and with no datatype or xsd:string; anything
      // else is an error.
      if (!text.is_literal() || !(text.datatype.empty() || text.datatype == rdf::kXsdString) ||
          !text.language.empty()) {
        return std::nullopt;
      }
      // Within one solution, the same label gives the same node; next_solution clears the map
      // between solutions. The placeholder 0 is replaced on insertion.
      const auto [it, inserted] = blank_labels_.try_emplace(std::string(text.value), 0);
      if (inserted) it->second = fresh_blank_node();
      return it->second;
    }
    default:
      return from_term(plain_function(node, row, scope));
  }
}

}  // namespace query
