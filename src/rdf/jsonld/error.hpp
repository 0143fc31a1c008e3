#pragma once

#include <string>
#include <string_view>

namespace rdf::jsonld {

// A JSON-LD processing error: the error code the JSON-LD API names and what caused it. The
// processing steps throw it so that they read like the published algorithms; read_jsonld is the
// one place that catches it and turns it into a ParseError.
struct Error {
  std::string code;
  std::string detail;

  std::string message() const { return detail.empty() ? code : code + ": " + detail; }
};

[[noreturn]] inline void fail(std::string_view code, std::string detail = {}) {
  throw Error{std::string(code), std::move(detail)};
}

}  // namespace rdf::jsonld
