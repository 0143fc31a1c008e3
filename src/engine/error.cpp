/*
 * Implements the text forms of engine::Error. message() and source() read whichever alternative
 * the payload variant holds. display() puts a prefix for the kind before the message, or for Query
 * takes the evaluator error's own display text. debug() wraps the kind name around either the
 * quoted message or the evaluator's debug text.
 */
#include "engine/error.hpp"

namespace engine {

namespace {

const char* kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::ValidationFailure:
      return "ValidationFailure";
    case Error::Kind::Unsupported:
      return "Unsupported";
    case Error::Kind::Invalid:
      return "Invalid";
    case Error::Kind::Runtime:
      return "Runtime";
    case Error::Kind::Query:
      return "Query";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "";
}

}  // namespace

const std::string& Error::message() const {
  static const std::string none;
  if (const auto* text = std::get_if<std::string>(&payload_)) return *text;
  return none;
}

const query::EvaluationError* Error::source() const {
  return std::get_if<query::EvaluationError>(&payload_);
}

std::string Error::display() const {
  switch (kind_) {
    case Kind::ValidationFailure:
      return "SHACL validation failure: " + message();
    case Kind::Unsupported:
      return "Unsupported feature: " + message();
    case Kind::Invalid:
    case Kind::Runtime:
      return message();
    case Kind::Query:
      return "SPARQL evaluation failed: " + source()->display();
  }
  return message();
}

std::string Error::debug() const {
  std::string inner = kind_ == Kind::Query ? source()->debug() : "\"" + message() + "\"";
  return std::string(kind_name(kind_)) + "(" + inner + ")";
}

}  // namespace engine
