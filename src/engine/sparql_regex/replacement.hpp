#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/error.hpp"
#include "engine/pattern/capture_groups.hpp"

namespace engine::sparql_regex {

// A capture group's matched text in a replacement; group 0 is the whole match.
struct GroupReference {
  std::size_t number;
  bool operator==(const GroupReference&) const = default;
};

// One part of a parsed replacement: literal text or a group's text.
using Replacement = std::variant<std::string, GroupReference>;

// Parses a REPLACE replacement in the syntax of Python's re templates, where "$" may stand for
// the backslash, against the groups of the pattern it will be used with.
Result<std::vector<Replacement>> replacement(std::string_view text,
                                             const regex::CaptureGroups& groups);

}  // namespace engine::sparql_regex
