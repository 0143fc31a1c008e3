#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "rdf/expected.hpp"

namespace rdf::jsonld {

// A JSON-LD processing error: the error code the JSON-LD API names and what caused it. The
// processing steps return it rather than throw: a reader meets bad input as a matter of course,
// and a thread's first exception costs the C++ runtime an allocation that cannot fail softly.
struct Error {
  std::string code;
  std::string detail;

  std::string message() const { return detail.empty() ? code : code + ": " + detail; }
};

// The error code for input that nests or chains deeper than the calling thread's stack allows.
inline constexpr std::string_view kTooDeep = "nesting too deep";

template <typename T>
using Outcome = rdf::Expected<T, Error>;
using Status = rdf::Expected<void, Error>;

inline std::unexpected<Error> fail(std::string_view code, std::string detail = {}) {
  return std::unexpected(Error{std::string(code), std::move(detail)});
}

}  // namespace rdf::jsonld

// Returns the error of a failed Status or Outcome from the enclosing function.
#define JSONLD_TRY(expression)                                   \
  do {                                                           \
    if (auto jsonld_status_ = (expression); !jsonld_status_) {   \
      return std::unexpected(std::move(jsonld_status_.error())); \
    }                                                            \
  } while (false)

#define JSONLD_JOIN_INNER(a, b) a##b
#define JSONLD_JOIN(a, b) JSONLD_JOIN_INNER(a, b)
#define JSONLD_ASSIGN_INNER(outcome, target, expression)            \
  auto outcome = (expression);                                      \
  if (!outcome) return std::unexpected(std::move(outcome.error())); \
  target = std::move(*outcome)

// Declares or assigns `target` from an Outcome, or returns its error from the enclosing function.
#define JSONLD_ASSIGN(target, expression) \
  JSONLD_ASSIGN_INNER(JSONLD_JOIN(jsonld_outcome_, __LINE__), target, expression)
