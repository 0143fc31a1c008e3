/*
 * Implements EvaluationError's accessors by branching on which alternative its payload variant
 * holds: the evaluator's own message text or a shared foreign error, which displays through its
 * own methods.
 */
#include "query/error.hpp"

namespace query {

std::string EvaluationError::display() const {
  if (const auto* text = std::get_if<std::string>(&payload_)) return *text;
  // Index 1 is the shared ForeignError alternative, reached only when the payload holds no string.
  return std::get<1>(payload_)->display();
}

std::string EvaluationError::debug() const {
  // The message text is inserted between the quotes as it stands.
  if (const auto* text = std::get_if<std::string>(&payload_)) return "Message(\"" + *text + "\")";
  return "Foreign(" + std::get<1>(payload_)->debug() + ")";
}

const ForeignError* EvaluationError::source() const {
  if (const auto* e = std::get_if<1>(&payload_)) return e->get();
  return nullptr;
}

}  // namespace query
