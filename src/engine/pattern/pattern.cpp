#include "engine/pattern/pattern.hpp"

#include "engine/pattern/text_replace.hpp"
#include "engine/pattern/translator.hpp"
#include "engine/pattern/utf8_text.hpp"
#include "engine/sparql_regex/replacement.hpp"

namespace engine {

namespace {

void append_parts(std::string& out, std::string_view text,
                  const std::vector<sparql_regex::Replacement>& parts,
                  const regex::CompiledRegex::MatchData& data) {
  for (const sparql_regex::Replacement& part : parts) {
    if (const auto* literal = std::get_if<std::string>(&part)) {
      out += *literal;
    } else if (auto span = data.group(std::get<sparql_regex::GroupReference>(part).number)) {
      out += text.substr(span->start, span->end - span->start);
    }
  }
}

}  // namespace

Result<Pattern> Pattern::compile(std::string_view pattern, std::string_view flags) {
  Flags parsed;
  // Lower-casing the flags text: only "I", "M" and the dotted capital I (whose lower case
  // begins with "i") become the two letters that count.
  for (std::string_view i : {"i", "I", "\u0130"}) parsed.ignore_case |= flags.contains(i);
  parsed.multi_line = flags.contains('m') || flags.contains('M');
  return compile_flags(pattern, parsed);
}

Result<Pattern> Pattern::compile_sparql(std::string_view pattern, std::string_view flags) {
  Flags parsed;
  parsed.ignore_case = flags.contains('i');
  parsed.multi_line = flags.contains('m');
  parsed.dot_all = flags.contains('s');
  auto compiled = compile_flags(pattern, parsed);
  if (compiled) return compiled;
  std::string message = compiled.error().message();
  replace_all(message, "sh:pattern", "SPARQL pattern");
  return fail(Error::invalid(std::move(message)));
}

Result<Pattern> Pattern::compile_flags(std::string_view pattern, Flags flags) {
  auto translation = regex::Translator::translate(regex::decode_utf8(pattern), flags);
  if (!translation) {
    return fail(Error::invalid("Invalid sh:pattern at character " +
                               std::to_string(translation.error().position) + ": " +
                               translation.error().detail));
  }
  auto matcher = regex::CompiledRegex::compile(translation->text);
  if (!matcher) return fail(Error::invalid("Invalid sh:pattern: " + matcher.error()));
  return Pattern(std::move(translation->text), std::move(*matcher), std::move(translation->groups));
}

Result<bool> Pattern::is_match(std::string_view text) const {
  regex::CompiledRegex::MatchData data(0);
  auto found = matcher_.search(text, 0, {}, data);
  if (!found) return fail(Error::runtime("sh:pattern matching failed: " + found.error()));
  return *found;
}

Result<std::string> Pattern::replace(std::string_view text, std::string_view replacement,
                                     std::size_t maximum_count) const {
  auto parts = sparql_regex::replacement(replacement, groups_);
  if (!parts) return fail(parts.error());
  regex::CompiledRegex::MatchData data(groups_.count);
  std::string out;
  std::size_t last = 0;
  std::size_t start = 0;
  std::size_t count = 0;
  regex::CompiledRegex::SearchOptions options;
  while (true) {
    auto found = matcher_.search(text, start, options, data);
    if (!found) return fail(Error::runtime("SPARQL REPLACE matching failed: " + found.error()));
    options.text_is_checked = true;
    if (!*found) {
      if (!options.non_empty || start >= text.size()) break;
      start += regex::utf8_sequence_length(static_cast<unsigned char>(text[start]));
      options.non_empty = false;
      continue;
    }
    const regex::Span match = *data.group(0);
    out += text.substr(last, match.start - last);
    append_parts(out, text, *parts, data);
    last = start = match.end;
    options.non_empty = match.start == match.end;
    if (maximum_count != 0 && ++count >= maximum_count) break;
  }
  out += text.substr(last);
  return out;
}

}  // namespace engine
