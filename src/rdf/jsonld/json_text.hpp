#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rdf::jsonld {

// Arrays and objects nested deeper than this are refused before parsing: the JSON-LD
// algorithms recurse once per level, a few kilobytes of stack each, and must fit the stack of
// whatever thread calls them.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text; the error message locates the fault by line and column.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

}  // namespace rdf::jsonld
