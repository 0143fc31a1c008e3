#pragma once

#include <memory>
#include <string>
#include <variant>

namespace query {

// An error object from outside the query engine that travels through an evaluation unchanged,
// for example an error raised inside an extension function. It displays exactly as itself.
class ForeignError {
 public:
  virtual ~ForeignError() = default;
  virtual std::string display() const = 0;
  virtual std::string debug() const = 0;
};

// The evaluator's error: either its own message or a foreign error carried whole.
class EvaluationError {
 public:
  static EvaluationError message(std::string text) { return EvaluationError(std::move(text)); }
  static EvaluationError wrap(std::shared_ptr<const ForeignError> error) {
    return EvaluationError(std::move(error));
  }

  std::string display() const;
  std::string debug() const;
  // The carried foreign error, or null for the evaluator's own messages.
  const ForeignError* source() const;

 private:
  explicit EvaluationError(std::string text) : payload_(std::move(text)) {}
  explicit EvaluationError(std::shared_ptr<const ForeignError> e) : payload_(std::move(e)) {}

  std::variant<std::string, std::shared_ptr<const ForeignError>> payload_;
};

}  // namespace query
