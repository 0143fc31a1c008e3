#include "query/regex/replace.hpp"
#include "rdf/try.hpp"

namespace query::regex {

namespace {

void append_parts(std::string& out, std::string_view text, std::span<const ReplacementPart> parts,
                  const CompiledRegex::MatchData& data) {
  for (const ReplacementPart& part : parts) {
    if (const auto* literal = std::get_if<std::string>(&part)) {
      out += *literal;
    } else if (auto span = data.group(std::get<GroupReference>(part).number)) {
      out += text.substr(span->start, span->end - span->start);
    }
  }
}

}  // namespace

std::expected<std::string, std::string> replace_matches(const CompiledRegex& regex,
                                                        std::string_view text,
                                                        std::span<const ReplacementPart> parts,
                                                        std::size_t maximum_count,
                                                        MatchAllowance& allowance) {
  CompiledRegex::MatchData data(regex);
  std::string out;
  std::size_t last = 0;
  std::size_t count = 0;
  allowance.allow(text.size());
  CompiledRegex::SearchOptions options;
  // Each search starts where the last match ended: a non-empty match moves on, and an empty one
  // forbids itself at the next start, so no place is searched from more than twice. Searching
  // on past an empty match for the next non-empty one instead would rescan the rest of the text
  // after every empty match.
  while (true) {
    auto found = VB_TRY(regex.search(text, last, options, data, allowance));
    if (!found) break;
    options.text_is_checked = true;
    const Span match = *data.group(0);
    out += text.substr(last, match.start - last);
    append_parts(out, text, parts, data);
    last = match.end;
    options.not_empty_at_start = match.start == match.end;
    if (maximum_count != 0 && ++count >= maximum_count) break;
  }
  out += text.substr(last);
  return out;
}

}  // namespace query::regex
