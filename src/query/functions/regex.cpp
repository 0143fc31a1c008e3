#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "query/functions/function_library.hpp"
#include "query/functions/literals.hpp"
#include "rdf/utf8.hpp"

namespace query {

namespace {

// Bounds on one match, so a pattern that backtracks catastrophically fails the call instead of
// running for ever.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::size_t kCacheCapacity = 4096;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using SharedCode = std::shared_ptr<const Code>;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

const pcre2_match_context* match_context() {
  static pcre2_match_context* const context = [] {
    pcre2_match_context* created = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(created, kMatchLimit);
    pcre2_set_depth_limit(created, kDepthLimit);
    return created;
  }();
  return context;
}

// The x flag drops whitespace from the pattern, except inside character classes.
std::string without_whitespace(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out.push_back(c);
      out.push_back(pattern[++i]);
      continue;
    }
    if (c == '[') in_class = true;
    if (c == ']') in_class = false;
    if (!in_class && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
    out.push_back(c);
  }
  return out;
}

Code compile(std::string_view pattern, std::string_view flags) {
  std::uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY;
  bool literal = false;
  bool extended = false;
  for (char flag : flags) {
    switch (flag) {
      case 's':
        options |= PCRE2_DOTALL;
        break;
      case 'm':
        options |= PCRE2_MULTILINE;
        break;
      case 'i':
        options |= PCRE2_CASELESS;
        break;
      case 'x':
        extended = true;
        break;
      case 'q':
        literal = true;
        break;
      default:
        return nullptr;
    }
  }
  // With q the pattern is plain text and m, s and x have no effect.
  const std::string text = literal    ? std::string(pattern)
                           : extended ? without_whitespace(pattern)
                                      : std::string(pattern);
  options =
      literal ? (options & (PCRE2_UTF | PCRE2_CASELESS)) | PCRE2_LITERAL : options | PCRE2_UCP;
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error,
                          &offset, nullptr));
  if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

// Compiled patterns by flags and text, shared by every thread; failures are cached too.
SharedCode cached(std::string_view pattern, std::string_view flags) {
  static std::mutex mutex;
  static std::unordered_map<std::string, SharedCode> cache;
  std::string key;
  key.reserve(flags.size() + 1 + pattern.size());
  key.append(flags).push_back('\0');
  key.append(pattern);
  {
    std::lock_guard lock(mutex);
    if (auto found = cache.find(key); found != cache.end()) return found->second;
  }
  auto code = std::make_shared<const Code>(compile(pattern, flags));
  std::lock_guard lock(mutex);
  if (cache.size() >= kCacheCapacity) cache.clear();
  cache.emplace(std::move(key), code);
  return code;
}

// A compiled pattern with match data sized for it.
struct PreparedPattern {
  const pcre2_code* code;
  pcre2_match_data* data;
};

// The last pattern the thread used: a FILTER calls with one pattern row after row, and those
// calls skip the shared cache and allocate nothing. Nothing here calls back into the evaluator,
// so one thread never needs two at once.
std::optional<PreparedPattern> prepare(std::string_view pattern, std::string_view flags) {
  thread_local struct {
    std::string pattern;
    std::string flags;
    SharedCode code;
    MatchData data;
  } recent;
  if (!recent.code || recent.pattern != pattern || recent.flags != flags) {
    recent.code = cached(pattern, flags);
    recent.pattern.assign(pattern);
    recent.flags.assign(flags);
    recent.data.reset(
        *recent.code ? pcre2_match_data_create_from_pattern(recent.code->get(), nullptr) : nullptr);
  }
  if (!*recent.code || !recent.data) return std::nullopt;
  return PreparedPattern{recent.code->get(), recent.data.get()};
}

// The pattern of a call from its pattern and optional flags arguments.
std::optional<PreparedPattern> pattern_of(rdf::TermView pattern, const rdf::TermView* flags) {
  const auto text = functions::plain_string(pattern);
  const auto flag_text = flags ? functions::plain_string(*flags) : std::string_view{};
  if (!text || !flag_text) return std::nullopt;
  return prepare(*text, *flag_text);
}

// 1 on a match, 0 on none, negative when the match failed (limits hit).
int match(const pcre2_code* code, std::string_view text, std::size_t start,
          pcre2_match_data* data) {
  const int result =
      pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                  PCRE2_NO_UTF_CHECK, data, const_cast<pcre2_match_context*>(match_context()));
  if (result == PCRE2_ERROR_NOMATCH) return 0;
  return result < 0 ? -1 : 1;
}

// A replacement text split into literal text and group references.
using ReplacementPart = std::variant<std::string, std::uint32_t>;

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
      parts.emplace_back(group);
    } else {
      literal.push_back(c);
    }
  }
  if (!literal.empty()) parts.emplace_back(std::move(literal));
  return parts;
}

void append_replacement(std::string& out, std::string_view text,
                        const std::vector<ReplacementPart>& parts, const PCRE2_SIZE* offsets,
                        std::uint32_t pairs) {
  for (const auto& part : parts) {
    if (const auto* literal = std::get_if<std::string>(&part)) {
      out.append(*literal);
      continue;
    }
    const auto group = std::get<std::uint32_t>(part);
    if (group >= pairs || offsets[2 * group] == PCRE2_UNSET) continue;
    out.append(text.substr(offsets[2 * group], offsets[2 * group + 1] - offsets[2 * group]));
  }
}

std::size_t next_code_point(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

std::optional<std::string> replace_all(const PreparedPattern& pattern, std::string_view text,
                                       const std::vector<ReplacementPart>& parts) {
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(pattern.data);
  const std::uint32_t pairs = pcre2_get_ovector_count(pattern.data);
  std::string out;
  std::size_t copied = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const int found = match(pattern.code, text, start, pattern.data);
    if (found < 0) return std::nullopt;
    if (found == 0) break;
    out.append(text.substr(copied, offsets[0] - copied));
    append_replacement(out, text, parts, offsets, pairs);
    copied = offsets[1];
    // An empty match (possible only in context, such as at a word boundary) moves on by one
    // character so the scan always ends.
    start = offsets[1] > offsets[0] ? offsets[1] : next_code_point(text, offsets[1]);
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

// The text a pattern runs over, checked once as UTF-8 so the matches may skip the check.
std::optional<functions::StringArgument> subject(rdf::TermView term) {
  auto text = functions::string_argument(term);
  if (!text || rdf::find_invalid_utf8(text->text)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<rdf::Term> call_regex(std::span<const rdf::TermView> args) {
  if (!functions::arity(args, 2, 3)) return std::nullopt;
  const auto text = subject(args[0]);
  const auto pattern = pattern_of(args[1], args.size() == 3 ? &args[2] : nullptr);
  if (!text || !pattern) return std::nullopt;
  const int found = match(pattern->code, text->text, 0, pattern->data);
  if (found < 0) return std::nullopt;
  return functions::boolean_term(found == 1);
}

std::optional<rdf::Term> call_replace(std::span<const rdf::TermView> args) {
  if (!functions::arity(args, 3, 4)) return std::nullopt;
  const auto text = subject(args[0]);
  const auto pattern = pattern_of(args[1], args.size() == 4 ? &args[3] : nullptr);
  const auto replacement = functions::plain_string(args[2]);
  if (!text || !pattern || !replacement) return std::nullopt;
  // A pattern that matches the empty text is an error.
  if (match(pattern->code, "", 0, pattern->data) != 0) return std::nullopt;
  std::uint32_t groups = 0;
  pcre2_pattern_info(pattern->code, PCRE2_INFO_CAPTURECOUNT, &groups);
  // With the q flag the replacement is plain text as well.
  const bool literal = args.size() == 4 && args[3].value.find('q') != std::string_view::npos;
  const auto parts = literal
                         ? std::optional(std::vector<ReplacementPart>{std::string(*replacement)})
                         : parse_replacement(*replacement, groups);
  if (!parts) return std::nullopt;
  auto replaced = replace_all(*pattern, text->text, *parts);
  if (!replaced) return std::nullopt;
  return functions::string_like(*text, std::move(*replaced));
}

}  // namespace query
