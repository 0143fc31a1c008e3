#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "rdf/jsonld/json_value.hpp"

namespace rdf::jsonld {

// Arrays and objects nested deeper than this are refused: the JSON-LD algorithms recurse once
// per level, and values are freed recursively.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text (RFC 8259; of repeated member names the last counts). The error message
// locates the fault by line and column. The parser keeps its own stack, so the depth of the text
// costs no native stack.
std::expected<Value, std::string> parse_json(std::string_view text);

}  // namespace rdf::jsonld
