/*
 * Decides whether a graph pattern gives the same solutions on every run. It walks the whole tree
 * of patterns and expressions, including patterns under EXISTS, and stops at the first expression
 * that calls a run-dependent operator or a function outside the XSD namespace.
 */
#include "query/repeatable.hpp"

#include <variant>
#include <vector>

#include "query/walk.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

// Judges one expression node alone; the caller pushes its operands, so nesting is handled there.
bool differs_between_runs(const Expression& expression) {
  if (const auto* operation = std::get_if<Operation>(&expression.value)) {
    switch (operation->op) {
      case Operator::Rand:
      case Operator::BNode:
      case Operator::Uuid:
      case Operator::StrUuid:
      case Operator::Now:
        return true;
      default:
        return false;
    }
  }
  if (const auto* call = std::get_if<FunctionCall>(&expression.value)) {
    // A function IRI counts as repeatable only when it begins with the XSD namespace prefix.
    return !call->iri.starts_with(rdf::vocab::kXsd);
  }
  return false;
}

}  // namespace

bool is_repeatable(const GraphPattern& pattern) {
  // A work list rather than recursion: the tree is as tall as the query text makes it.
  std::vector<std::variant<const GraphPattern*, const Expression*>> pending{&pattern};
  while (!pending.empty()) {
    const auto next = pending.back();
    pending.pop_back();
    if (const auto* node = std::get_if<const GraphPattern*>(&next)) {
      for_each_child_pattern(**node, [&](const GraphPattern& child) { pending.push_back(&child); });
      for_each_expression(**node, [&](const Expression& held) { pending.push_back(&held); });
      continue;
    }
    const Expression& expression = *std::get<const Expression*>(next);
    if (differs_between_runs(expression)) return false;
    for_each_operand(expression, [&](const Expression& operand) { pending.push_back(&operand); });
    // The pattern under EXISTS is pushed so that its own expressions are checked as well.
    if (const auto* exists = std::get_if<Exists>(&expression.value)) {
      pending.push_back(&*exists->pattern);
    }
  }
  return true;
}

}  // namespace query
