#pragma once

#include <gtest/gtest.h>

#include <string>

#include "query/parser.hpp"
#include "query/printer.hpp"

namespace query::testing {

// The printed algebra of a query's pattern, with "PREFIX : <http://ex/>" declared.
inline std::string algebra(std::string_view text, ParseOptions options = {}) {
  options.prefixes.emplace_back("", "http://ex/");
  const auto parsed = parse_query(text, options);
  if (!parsed) return "error: " + parsed.error().message;
  return to_sse(parsed->pattern);
}

inline std::string parse_error(std::string_view text, ParseOptions options = {}) {
  const auto parsed = parse_query(text, options);
  return parsed ? "parsed" : parsed.error().message;
}

}  // namespace query::testing
