#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/functions/function_library.hpp"
#include "query/functions/literals.hpp"
#include "query/regex/compiled_regex.hpp"
#include "query/regex/pattern_cache.hpp"
#include "query/regex/replace.hpp"
#include "rdf/utf8.hpp"

namespace query {

namespace {

using regex::CompiledRegex;
using regex::GroupReference;
using regex::ReplacementPart;

constexpr std::size_t kCacheCapacity = 4096;

// Compiled patterns by flags and text, shared by every thread; never destroyed, since a thread
// may still search while the process exits.
std::expected<std::shared_ptr<const CompiledRegex>, std::string> compiled(std::string_view pattern,
                                                                          std::string_view flags) {
  static auto* const cache = new regex::PatternCache<CompiledRegex>(kCacheCapacity);
  return cache->compiled(pattern, flags, [&]() -> std::expected<CompiledRegex, std::string> {
    const auto parsed = regex::XPathFlags::parse(flags);
    if (!parsed) return std::unexpected("unknown flag");
    return CompiledRegex::compile(pattern, *parsed);
  });
}

void fail(FunctionContext& context, std::string_view function, std::string_view message) {
  if (!context.regex_failure) {
    context.regex_failure = std::string(function) + " matching failed: " + std::string(message);
  }
}

// A compiled pattern with match data sized for it.
struct PreparedPattern {
  const CompiledRegex* regex;
  CompiledRegex::MatchData* data;
};

// The last pattern the thread used, a failure included: a FILTER calls with one pattern row
// after row, and those calls skip the shared cache and allocate nothing. Nothing here calls back
// into the evaluator, so one thread never needs two at once.
std::optional<PreparedPattern> prepare(std::string_view pattern, std::string_view flags) {
  thread_local struct {
    bool filled = false;
    std::string pattern;
    std::string flags;
    std::shared_ptr<const CompiledRegex> regex;
    std::optional<CompiledRegex::MatchData> data;
  } recent;
  if (!recent.filled || recent.pattern != pattern || recent.flags != flags) {
    auto made = compiled(pattern, flags);
    recent.data.reset();
    recent.regex = made ? std::move(*made) : nullptr;
    if (recent.regex) recent.data.emplace(*recent.regex);
    recent.pattern.assign(pattern);
    recent.flags.assign(flags);
    recent.filled = true;
  }
  if (!recent.regex) return std::nullopt;
  return PreparedPattern{recent.regex.get(), &*recent.data};
}

// The pattern of a call from its pattern and optional flags arguments.
std::optional<PreparedPattern> pattern_of(rdf::TermView pattern, const rdf::TermView* flags) {
  const auto text = functions::plain_string(pattern);
  const auto flag_text = flags ? functions::plain_string(*flags) : std::string_view{};
  if (!text || !flag_text) return std::nullopt;
  return prepare(*text, *flag_text);
}

// 1 on a match, 0 on none, negative when the search failed on a bound, which the context then
// holds. The text is checked UTF-8.
int match(const PreparedPattern& pattern, std::string_view text, std::string_view function,
          FunctionContext& context) {
  context.regex_allowance.allow(text.size());
  const auto found = pattern.regex->search(text, 0, {.text_is_checked = true}, *pattern.data,
                                           context.regex_allowance);
  if (!found) {
    fail(context, function, found.error());
    return -1;
  }
  return *found ? 1 : 0;
}

// "$N" refers to group N, taking further digits only while they name an existing group; "\$"
// and "\\" are the two escapes. Anything else after "$" or "\" is an error.
std::optional<std::vector<ReplacementPart>> parse_replacement(std::string_view text,
                                                              std::uint32_t groups) {
  std::vector<ReplacementPart> parts;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '$')) return std::nullopt;
      literal.push_back(text[++i]);
    } else if (c == '$') {
      if (i + 1 >= text.size() || !functions::is_ascii_digit(text[i + 1])) {
        return std::nullopt;
      }
      std::uint32_t group = static_cast<std::uint32_t>(text[++i] - '0');
      while (i + 1 < text.size() && functions::is_ascii_digit(text[i + 1]) &&
             group * 10 + static_cast<std::uint32_t>(text[i + 1] - '0') <= groups) {
        group = group * 10 + static_cast<std::uint32_t>(text[++i] - '0');
      }
      if (!literal.empty()) parts.emplace_back(std::exchange(literal, {}));
      parts.emplace_back(GroupReference{group});
    } else {
      literal.push_back(c);
    }
  }
  if (!literal.empty()) parts.emplace_back(std::move(literal));
  return parts;
}

// The text a pattern runs over, checked once as UTF-8 so the matches may skip the check.
std::optional<functions::StringArgument> subject(rdf::TermView term) {
  auto text = functions::string_argument(term);
  if (!text || rdf::find_invalid_utf8(text->text)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<rdf::Term> call_regex(std::span<const rdf::TermView> args, FunctionContext& context) {
  if (!functions::arity(args, 2, 3)) return std::nullopt;
  const auto text = subject(args[0]);
  const auto pattern = pattern_of(args[1], args.size() == 3 ? &args[2] : nullptr);
  if (!text || !pattern) return std::nullopt;
  const int found = match(*pattern, text->text, "REGEX", context);
  if (found < 0) return std::nullopt;
  return functions::boolean_term(found == 1);
}

std::optional<rdf::Term> call_replace(std::span<const rdf::TermView> args,
                                      FunctionContext& context) {
  if (!functions::arity(args, 3, 4)) return std::nullopt;
  const auto text = subject(args[0]);
  const auto pattern = pattern_of(args[1], args.size() == 4 ? &args[3] : nullptr);
  const auto replacement = functions::plain_string(args[2]);
  if (!text || !pattern || !replacement) return std::nullopt;
  // A pattern that matches the empty text is an error.
  if (match(*pattern, "", "REPLACE", context) != 0) return std::nullopt;
  const auto groups = static_cast<std::uint32_t>(pattern->regex->capture_count());
  // With the q flag the replacement is plain text as well.
  const bool literal = args.size() == 4 && args[3].value.find('q') != std::string_view::npos;
  const auto parts = literal
                         ? std::optional(std::vector<ReplacementPart>{std::string(*replacement)})
                         : parse_replacement(*replacement, groups);
  if (!parts) return std::nullopt;
  auto replaced =
      regex::replace_matches(*pattern->regex, text->text, *parts, 0, context.regex_allowance);
  if (!replaced) {
    fail(context, "REPLACE", replaced.error());
    return std::nullopt;
  }
  return functions::string_like(*text, std::move(*replaced));
}

}  // namespace query
