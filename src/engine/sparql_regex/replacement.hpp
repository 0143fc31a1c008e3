#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/pattern/capture_groups.hpp"
#include "query/regex/replace.hpp"

namespace engine::sparql_regex {

using query::regex::GroupReference;
// One part of a parsed replacement: literal text or a group's text.
using Replacement = query::regex::ReplacementPart;

// Parses a REPLACE replacement in the syntax of Python's re templates, where "$" may stand for
// the backslash, against the groups of the pattern it will be used with.
Result<std::vector<Replacement>> replacement(std::string_view text,
                                             const regex::CaptureGroups& groups);

}  // namespace engine::sparql_regex
