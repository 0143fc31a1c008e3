#pragma once

#include <expected>
#include <string>
#include <variant>

#include "query/error.hpp"
#include "rdf/expected.hpp"

namespace engine {

// The engine's one error type. Four kinds carry a message; Query carries the SPARQL evaluator's
// own error. It is also a query::ForeignError so it can cross a query run unchanged.
class Error final : public query::ForeignError {
 public:
  enum class Kind { ValidationFailure, Unsupported, Invalid, Runtime, Query };

  static Error validation_failure(std::string message) {
    return Error(Kind::ValidationFailure, std::move(message));
  }
  static Error unsupported(std::string message) {
    return Error(Kind::Unsupported, std::move(message));
  }
  static Error invalid(std::string message) { return Error(Kind::Invalid, std::move(message)); }
  static Error runtime(std::string message) { return Error(Kind::Runtime, std::move(message)); }
  static Error query(query::EvaluationError error) { return Error(std::move(error)); }

  Kind kind() const { return kind_; }
  // The message of the four message kinds; empty for Query.
  const std::string& message() const;
  // The evaluator error of a Query error; null for the other kinds.
  const query::EvaluationError* source() const;

  std::string display() const override;
  std::string debug() const override;

 private:
  Error(Kind kind, std::string message) : kind_(kind), payload_(std::move(message)) {}
  explicit Error(query::EvaluationError e) : kind_(Kind::Query), payload_(std::move(e)) {}

  Kind kind_;
  std::variant<std::string, query::EvaluationError> payload_;
};

template <typename T>
using Result = rdf::Expected<T, Error>;

// Shorthand for returning an error from a function that returns Result<T>.
inline std::unexpected<Error> fail(Error e) {
  return std::unexpected<Error>(std::move(e));
}

}  // namespace engine
