#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "rdf/jsonld/heap.hpp"
#include "rdf/jsonld/json_value.hpp"
#include "rdf/reader.hpp"

namespace rdf::jsonld {

// Arrays and objects nested deeper than this are refused: the JSON-LD algorithms recurse once
// per level.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text (RFC 8259; of repeated member names the last counts). Arrays and objects are
// placed in `containers`, strings with escapes decoded into `strings`; every other string views
// the text, which must outlive the value. A fault is located by line and column, columns
// counting code points. The parser keeps its own stack, so the depth of the text costs no native
// stack.
std::expected<Value, ParseError> parse_json(std::string_view text, Heap& containers, Heap& strings);

}  // namespace rdf::jsonld
