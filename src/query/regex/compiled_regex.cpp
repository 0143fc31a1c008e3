#include "query/regex/compiled_regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace query::regex {

namespace {

// The stack and heap a search may use, whether the JIT or the interpreter runs it.
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKib = 128 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 32 * 1024 * 1024;

// No place a search starts from may take more steps than this (tens of milliseconds), whatever
// the allowance has left: the engine's own default.
constexpr uint64_t kLargestStepsPerPlace = 10'000'000;

// A callout at the very start of a pattern is reached at every place a search starts from. It
// goes after the settings such as (*UTF) that only the start of a pattern may hold.
std::string with_start_callout(std::string_view pattern) {
  std::size_t at = 0;
  while (pattern.substr(at).starts_with("(*")) {
    std::size_t end = at + 2;
    while (end < pattern.size() && (std::isupper(static_cast<unsigned char>(pattern[end])) ||
                                    std::isdigit(static_cast<unsigned char>(pattern[end])) ||
                                    pattern[end] == '_' || pattern[end] == '=')) {
      ++end;
    }
    if (end == at + 2 || end == pattern.size() || pattern[end] != ')') break;
    at = end + 1;
  }
  return std::string(pattern.substr(0, at)) + "(?C)" + std::string(pattern.substr(at));
}

std::string error_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Both dialects read only the line feed as a line end.
pcre2_compile_context* compile_context() {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    if (c != nullptr) pcre2_set_newline(c, PCRE2_NEWLINE_LF);
    return c;
  }();
  return context;
}

// The limits and the JIT stack of one thread; a JIT stack may not be shared between threads
// that search at the same time.
class ThreadMatchContext {
 public:
  ThreadMatchContext()
      : context_(pcre2_match_context_create(nullptr)),
        jit_stack_(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    if (context_ == nullptr) return;
    pcre2_set_depth_limit(context_, kDepthLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKib);
    if (jit_stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
  }
  ~ThreadMatchContext() {
    pcre2_match_context_free(context_);
    pcre2_jit_stack_free(jit_stack_);
  }
  ThreadMatchContext(const ThreadMatchContext&) = delete;
  ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;

  pcre2_match_context* get() const { return context_; }

 private:
  pcre2_match_context* context_;
  pcre2_jit_stack* jit_stack_;
};

// XPath's x flag drops whitespace from the pattern, except inside character classes.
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

// The text handed to the engine and its options.
struct EngineInput {
  std::string text;
  uint32_t options;
};

// Plain text as a pattern: quoted whole, each "\E" in it ending the quote, written escaped, and
// starting it again.
std::string quoted(std::string_view text) {
  std::string out = "\\Q";
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at).starts_with("\\E")) {
      out += "\\E\\\\E\\Q";
      ++at;
    } else {
      out += text[at];
    }
  }
  return out + "\\E";
}

// In XPath "$" matches only at the very end outside multi-line mode, and a multi-line "^" does
// not match after a final line feed. With q the pattern is plain text and m, s and x do nothing;
// the engine then takes no UCP.
EngineInput engine_input(std::string_view pattern, const XPathFlags& flags) {
  const uint32_t caseless = flags.ignore_case ? PCRE2_CASELESS : 0;
  if (flags.literal) return {quoted(pattern), PCRE2_UTF | caseless};
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | caseless;
  if (flags.dot_all) options |= PCRE2_DOTALL;
  if (flags.multi_line) options |= PCRE2_MULTILINE;
  return {flags.extended ? without_whitespace(pattern) : std::string(pattern), options};
}

// ALT_CIRCUMFLEX: a multi-line "^" also matches after a final line feed, as in Python.
EngineInput engine_input(std::string_view pattern, PythonTranslation) {
  return {std::string(pattern), PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX};
}

// The places a search started from, as the callout at the start of the pattern reports them. A
// run confined to one place stops as soon as the engine moves on from it, noting where to.
struct StartPlaces {
  std::optional<std::size_t> confined_to;
  std::uint64_t count = 0;
  std::size_t last = 0;
  std::optional<std::size_t> moved_on_to;
};

int on_start(pcre2_callout_block* block, void* places_pointer) {
  auto& places = *static_cast<StartPlaces*>(places_pointer);
  if (places.confined_to && block->start_match != *places.confined_to) {
    places.moved_on_to = block->start_match;
    return PCRE2_ERROR_CALLOUT;
  }
  ++places.count;
  places.last = block->start_match;
  return 0;
}

// One search, its steps drawn from the allowance. The engine's own step limit counts afresh at
// every place a search starts from, and tells only whether a place needed more, not how many
// steps it took; so every place is first given a small limit, and charged it. A place that
// reaches it is searched again on its own under four times the limit, again and again until a
// run ends short of its limit, and each run is charged its limit: never less than the steps
// taken, and at most 16/7 of them, the runs that came short included. The search then goes on
// from the next place the engine would have tried.
class CountedSearch {
 public:
  CountedSearch(const pcre2_code* code, std::string_view text, std::size_t start,
                CompiledRegex::SearchOptions options, pcre2_match_data* data,
                pcre2_match_context* context, MatchAllowance& allowance)
      : code_(code),
        text_(text),
        start_(start),
        options_(options),
        data_(data),
        context_(context),
        allowance_(allowance) {}

  // A match (non-negative), no match, or the engine's error code; a spent allowance is the
  // engine's own match limit.
  int run() {
    std::size_t from = start_;
    while (true) {
      StartPlaces places;
      int result = run_engine(from, MatchAllowance::kFirstStepsPerPlace, places);
      if (!allowance_.spend(MatchAllowance::kFirstStepsPerPlace * places.count)) {
        return PCRE2_ERROR_MATCHLIMIT;
      }
      if (result != PCRE2_ERROR_MATCHLIMIT || places.count == 0) return result;
      result = run_alone(places.last, places);
      if (result != PCRE2_ERROR_CALLOUT || !places.moved_on_to) return result;
      from = *places.moved_on_to;
    }
  }

 private:
  // The place under ever larger limits until a run ends short of its limit; the match limit once
  // the place has needed all that one place may take, or all the allowance has left.
  int run_alone(std::size_t place, StartPlaces& places) {
    std::uint64_t limit = MatchAllowance::kFirstStepsPerPlace;
    while (true) {
      const std::uint64_t next =
          std::min({4 * limit, kLargestStepsPerPlace, allowance_.remaining()});
      if (next <= limit) return PCRE2_ERROR_MATCHLIMIT;
      limit = next;
      places = StartPlaces{};
      places.confined_to = place;
      const int result = run_engine(place, static_cast<uint32_t>(limit), places);
      allowance_.spend(limit);
      if (result != PCRE2_ERROR_MATCHLIMIT) return result;
    }
  }

  int run_engine(std::size_t from, uint32_t limit, StartPlaces& places) {
    uint32_t flags = 0;
    if (options_.not_empty_at_start && from == start_) flags |= PCRE2_NOTEMPTY_ATSTART;
    if (options_.text_is_checked) flags |= PCRE2_NO_UTF_CHECK;
    pcre2_set_match_limit(context_, limit);
    pcre2_set_callout(context_, on_start, &places);
    const int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(),
                                   from, flags, data_, context_);
    // A later run follows only one that got past the engine's check of the text, and starts at
    // or after it.
    options_.text_is_checked = true;
    return result;
  }

  const pcre2_code* code_;
  std::string_view text_;
  std::size_t start_;
  CompiledRegex::SearchOptions options_;
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  MatchAllowance& allowance_;
};

}  // namespace

std::optional<XPathFlags> XPathFlags::parse(std::string_view letters) {
  XPathFlags flags;
  for (char letter : letters) {
    switch (letter) {
      case 's':
        flags.dot_all = true;
        break;
      case 'm':
        flags.multi_line = true;
        break;
      case 'i':
        flags.ignore_case = true;
        break;
      case 'x':
        flags.extended = true;
        break;
      case 'q':
        flags.literal = true;
        break;
      default:
        return std::nullopt;
    }
  }
  return flags;
}

void CompiledRegex::Release::operator()(pcre2_code* code) const {
  pcre2_code_free(code);
}

CompiledRegex::MatchData::MatchData(const CompiledRegex& regex)
    : data_(pcre2_match_data_create_from_pattern(regex.code_.get(), nullptr)) {}

CompiledRegex::MatchData::~MatchData() {
  pcre2_match_data_free(data_);
}

std::optional<Span> CompiledRegex::MatchData::group(std::size_t number) const {
  if (number >= pcre2_get_ovector_count(data_)) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
  if (ovector[2 * number] == PCRE2_UNSET) return std::nullopt;
  return Span{ovector[2 * number], ovector[2 * number + 1]};
}

std::expected<CompiledRegex, std::string> CompiledRegex::compile(std::string_view pattern,
                                                                 const Dialect& dialect) {
  EngineInput input =
      std::visit([&](const auto& read_as) { return engine_input(pattern, read_as); }, dialect);
  input.text = with_start_callout(input.text);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(input.text.data()), input.text.size(),
                    input.options, &error, &offset, compile_context());
  if (code == nullptr) return std::unexpected(error_message(error));
  // Without JIT support the interpreter runs the same pattern, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return CompiledRegex(code);
}

std::expected<bool, std::string> CompiledRegex::search(std::string_view text, std::size_t start,
                                                       SearchOptions options, MatchData& data,
                                                       MatchAllowance& allowance) const {
  thread_local const ThreadMatchContext context;
  if (data.data_ == nullptr || context.get() == nullptr) {
    return std::unexpected(error_message(PCRE2_ERROR_NOMEMORY));
  }
  CountedSearch search{code_.get(), text, start, options, data.data_, context.get(), allowance};
  const int result = search.run();
  if (result >= 0) return true;
  if (result == PCRE2_ERROR_NOMATCH) return false;
  return std::unexpected(error_message(result));
}

std::size_t CompiledRegex::capture_count() const {
  uint32_t count = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

}  // namespace query::regex
