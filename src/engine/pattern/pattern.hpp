#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "engine/pattern/capture_groups.hpp"
#include "engine/pattern/flags.hpp"
#include "query/regex/compiled_regex.hpp"

namespace engine {

using regex::Flags;

// The matching work one call of the module may do; every search of the call draws on it.
using MatchAllowance = query::regex::MatchAllowance;

// A regular expression written in the dialect of Python's re module, translated and compiled
// once, then matched many times. Immutable after compilation: one Pattern may be shared by
// reference and matched from several threads at once.
class Pattern {
 public:
  // For sh:pattern with sh:flags: "i" and "m" in any case; other letters are ignored.
  static Result<Pattern> compile(std::string_view pattern, std::string_view flags);
  // For SPARQL REGEX and REPLACE: "i", "m" and "s", case-sensitive; messages name the SPARQL
  // pattern instead of sh:pattern.
  static Result<Pattern> compile_sparql(std::string_view pattern, std::string_view flags);
  static Result<Pattern> compile_flags(std::string_view pattern, Flags flags);

  // Whether the pattern matches anywhere in the text; the search draws on the call's allowance.
  Result<bool> is_match(std::string_view text, MatchAllowance& allowance) const;

  // Python re.sub: every match (at most `maximum_count` of them, 0 meaning no limit) replaced by
  // the REPLACE replacement text. Where an empty match was taken, a second empty match is passed
  // over but a non-empty one is taken, as Python 3.7 and later do: "x*" in "abxd" by "-" gives
  // "-a-b--d-".
  Result<std::string> replace(std::string_view text, std::string_view replacement,
                              std::size_t maximum_count, MatchAllowance& allowance) const;

  // The pattern in the engine's syntax.
  const std::string& translated() const { return translated_; }
  const regex::CaptureGroups& groups() const { return groups_; }

 private:
  Pattern(std::string translated, query::regex::CompiledRegex matcher, regex::CaptureGroups groups)
      : translated_(std::move(translated)),
        matcher_(std::move(matcher)),
        groups_(std::move(groups)) {}

  std::string translated_;
  query::regex::CompiledRegex matcher_;
  regex::CaptureGroups groups_;
};

}  // namespace engine
