#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/algebra.hpp"

namespace query {

struct ParseOptions {
  // Absolute IRI that relative IRIs resolve against; without one (and without BASE in the
  // text) a relative IRI is a syntax error.
  std::optional<std::string> base_iri;
  // (prefix, namespace) pairs declared before the text; the text's PREFIX declarations win.
  std::vector<std::pair<std::string, std::string>> prefixes;
  // Variables that get their values from the caller when the query runs. They count as fixed
  // for the whole query, so a grouped SELECT may project them.
  std::vector<std::string> bound_variables;
};

// The message locates the fault as the RDF readers do:
// "Parser error at line 3 column 7: expected '}' but found 'FILTER'".
struct ParseError {
  std::string message;
};

// Parses a SPARQL 1.1 query (with LATERAL) and translates it into the algebra.
std::expected<Query, ParseError> parse_query(std::string_view text,
                                             const ParseOptions& options = {});

// The variable of a name written without '?' or '$'; fails with "The variable name is invalid"
// unless the name follows SPARQL's variable-name rule.
std::expected<Variable, ParseError> make_variable(std::string_view name);

}  // namespace query
