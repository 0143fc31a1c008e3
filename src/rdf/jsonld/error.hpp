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
