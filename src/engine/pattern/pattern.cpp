/*
 * Compiles a Python-dialect pattern in two stages, translation into the engine's syntax and then
 * compilation by the regex backend, and runs searches and replacements over the result. compile
 * and compile_sparql differ only in how they read their flag text, and both end in compile_flags.
 * A refusal from either stage becomes an invalid-input error, while a failure during matching
 * becomes a runtime error. is_match builds its own match data, so the Pattern itself is only read.
 */
#include "engine/pattern/pattern.hpp"

#include "engine/pattern/text_replace.hpp"
#include "engine/pattern/translator.hpp"
#include "engine/pattern/utf8_text.hpp"
#include "engine/sparql_regex/replacement.hpp"
#include "query/regex/replace.hpp"
#include "rdf/try.hpp"

namespace engine {

Result<Pattern> Pattern::compile(std::string_view pattern, std::string_view flags) {
  Flags parsed;
  // Lower-casing the flags text: only "I", "M" and the dotted capital I (whose lower case
  // begins with "i") become the two letters that count.
  for (std::string_view i : {"i", "I", "\u0130"}) parsed.ignore_case |= flags.contains(i);
  // Only i and m are read here, so sh:flags can never turn on dot-all or verbose mode, and any
  // other letter is ignored.
  parsed.multi_line = flags.contains('m') || flags.contains('M');
  return compile_flags(pattern, parsed);
}

Result<Pattern> Pattern::compile_sparql(std::string_view pattern, std::string_view flags) {
  Flags parsed;
  parsed.ignore_case = flags.contains('i');
  parsed.multi_line = flags.contains('m');
  parsed.dot_all = flags.contains('s');
  auto compiled = compile_flags(pattern, parsed);
  // On failure the sh:pattern wording is swapped, so "Invalid sh:pattern at character 3: ..."
  // becomes "Invalid SPARQL pattern at character 3: ...".
  if (compiled) return compiled;
  std::string message = compiled.error().message();
  replace_all(message, "sh:pattern", "SPARQL pattern");
  return fail(Error::invalid(std::move(message)));
}

Result<Pattern> Pattern::compile_flags(std::string_view pattern, Flags flags) {
  // The pattern is decoded to code points first, so the reported position counts characters
  // consumed, not bytes.
  auto translation = regex::Translator::translate(regex::decode_utf8(pattern), flags);
  if (!translation) {
    return fail(Error::invalid("Invalid sh:pattern at character " +
                               std::to_string(translation.error().position) + ": " +
                               translation.error().detail));
  }
  // The engine receives only the translated text; its own refusal is reported as an invalid
  // pattern with the engine's message appended.
  auto matcher =
      query::regex::CompiledRegex::compile(translation->text, query::regex::PythonTranslation{});
  if (!matcher) return fail(Error::invalid("Invalid sh:pattern: " + matcher.error()));
  // The group table is kept beside the matcher because replace resolves replacement references
  // against it.
  return Pattern(std::move(translation->text), std::move(*matcher), std::move(translation->groups));
}

Result<bool> Pattern::is_match(std::string_view text, MatchAllowance& allowance) const {
  query::regex::CompiledRegex::MatchData data(matcher_);
  // The allowance is told the length of the text before the search starts drawing on it.
  allowance.allow(text.size());
  // One search from byte 0 with default options: any match anywhere in the text counts.
  auto found = matcher_.search(text, 0, {}, data, allowance);
  if (!found) return fail(Error::runtime("sh:pattern matching failed: " + found.error()));
  return *found;
}

Result<std::string> Pattern::replace(std::string_view text, std::string_view replacement,
                                     std::size_t maximum_count, MatchAllowance& allowance) const {
  // The replacement text is parsed against the pattern's groups before any text is searched.
  auto parts = VB_TRY(sparql_regex::replacement(replacement, groups_));
  auto replaced = query::regex::replace_matches(matcher_, text, parts, maximum_count, allowance);
  if (!replaced) return fail(Error::runtime("SPARQL REPLACE matching failed: " + replaced.error()));
  return std::move(*replaced);
}

}  // namespace engine
