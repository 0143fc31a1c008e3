#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "query/regex/compiled_regex.hpp"

namespace query::regex {

// A capture group's matched text in a replacement; group 0 is the whole match.
struct GroupReference {
  std::size_t number;
  bool operator==(const GroupReference&) const = default;
};

// One part of a parsed replacement: literal text or a group's text. Each dialect parses its own
// replacement syntax into these parts.
using ReplacementPart = std::variant<std::string, GroupReference>;

// Every match of `regex` in `text`, left to right, replaced by the parts (a group that took no
// part gives nothing); at most `maximum_count` matches, 0 meaning all of them. After an empty
// match the search goes on from the same place refusing only an empty match there, as Python's
// re.sub does, so the work stays linear in the text. The searches draw on the allowance, given
// the text's part here. The engine's message when a search fails.
std::expected<std::string, std::string> replace_matches(const CompiledRegex& regex,
                                                        std::string_view text,
                                                        std::span<const ReplacementPart> parts,
                                                        std::size_t maximum_count,
                                                        MatchAllowance& allowance);

}  // namespace query::regex
