#include "query/regex/compiled_regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <ctime>

namespace query::regex {

namespace {

// The one set of bounds on a search: the backtracking budget, and the stack and heap a search may
// use, whether the JIT or the interpreter runs it.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKib = 128 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 32 * 1024 * 1024;

// Processor time a run of searches may take once its searches have run for a while: a fixed
// allowance plus one per byte of the texts, so that linear work over long texts always fits (an
// empty match at every place of a megabyte costs well under a microsecond a byte, a few under the
// sanitizers) while backtracking at every start position, or in every row of a query, still ends
// in time linear in the text. Only the steady clock is read at each start position, so ordinary
// searches never pay for the processor clock, which is read once a run turns slow and then only
// when the time inside its searches says the allowance may be spent.
constexpr auto kSlowSearch = std::chrono::milliseconds(100);
constexpr auto kSearchCpuTime = std::chrono::seconds(2);
constexpr auto kSearchCpuTimePerByte = std::chrono::microseconds(10);

std::chrono::nanoseconds thread_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

int check_budget(pcre2_callout_block*, void* budget) {
  return static_cast<CompiledRegex::SearchBudget*>(budget)->exhausted() ? PCRE2_ERROR_CALLOUT : 0;
}

// A callout at the very start of a pattern is reached at every start position a search tries,
// which is where the time budget is checked. It goes after the settings such as (*UTF) that only
// the start of a pattern may hold.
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
  if (code == PCRE2_ERROR_CALLOUT) return "time limit exceeded";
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
    pcre2_set_match_limit(context_, kMatchLimit);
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

// In XPath "$" matches only at the very end outside multi-line mode, and a multi-line "^" does
// not match after a final line feed. With q the pattern is plain text and m, s and x do nothing;
// the engine then takes no UCP.
EngineInput engine_input(std::string_view pattern, const XPathFlags& flags) {
  const uint32_t caseless = flags.ignore_case ? PCRE2_CASELESS : 0;
  if (flags.literal) return {std::string(pattern), PCRE2_UTF | PCRE2_LITERAL | caseless};
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | caseless;
  if (flags.dot_all) options |= PCRE2_DOTALL;
  if (flags.multi_line) options |= PCRE2_MULTILINE;
  return {flags.extended ? without_whitespace(pattern) : std::string(pattern), options};
}

// ALT_CIRCUMFLEX: a multi-line "^" also matches after a final line feed, as in Python.
EngineInput engine_input(std::string_view pattern, PythonTranslation) {
  return {std::string(pattern), PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX};
}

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
  if ((input.options & PCRE2_LITERAL) == 0) input.text = with_start_callout(input.text);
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
                                                       SearchOptions options,
                                                       MatchData& data) const {
  thread_local const ThreadMatchContext context;
  if (data.data_ == nullptr || context.get() == nullptr) {
    return std::unexpected(error_message(PCRE2_ERROR_NOMEMORY));
  }
  SearchBudget own_budget;
  SearchBudget& budget = options.budget != nullptr ? *options.budget : own_budget;
  if (options.budget == nullptr) own_budget.allow(text.size());
  pcre2_set_callout(context.get(), check_budget, &budget);
  uint32_t flags = 0;
  if (options.not_empty_at_start) flags |= PCRE2_NOTEMPTY_ATSTART;
  if (options.text_is_checked) flags |= PCRE2_NO_UTF_CHECK;
  budget.start_search();
  const int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                 text.size(), start, flags, data.data_, context.get());
  if (options.budget != nullptr) budget.end_search();
  if (result >= 0) return true;
  if (result == PCRE2_ERROR_NOMATCH) return false;
  return std::unexpected(error_message(result));
}

CompiledRegex::SearchBudget::SearchBudget() : SearchBudget(kSearchCpuTime) {}

CompiledRegex::SearchBudget::SearchBudget(std::chrono::nanoseconds allowed) : allowed_(allowed) {}

void CompiledRegex::SearchBudget::allow(std::size_t text_size) {
  allowed_ += kSearchCpuTimePerByte * text_size;
}

void CompiledRegex::SearchBudget::start_search() {
  search_started_ = std::chrono::steady_clock::now();
}

void CompiledRegex::SearchBudget::end_search() {
  searched_ += std::chrono::steady_clock::now() - search_started_;
}

// Spent once the processor time since the searches turned slow reaches the allowance. That time
// takes in whatever the thread did between searches, so the time inside the searches must have
// reached the allowance as well; as it can only run ahead of the processor time, the processor
// clock is read only then, and again only when enough time has passed to make up the rest.
bool CompiledRegex::SearchBudget::exhausted() {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds searched = searched_ + (now - search_started_);
  if (searched < kSlowSearch) return false;
  if (!slow_since_) slow_since_ = thread_cpu_time();
  if (searched < allowed_ || now < next_processor_check_) return false;
  const std::chrono::nanoseconds used = thread_cpu_time() - *slow_since_;
  if (used >= allowed_) return true;
  next_processor_check_ = now + (allowed_ - used);
  return false;
}

std::size_t CompiledRegex::capture_count() const {
  uint32_t count = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

}  // namespace query::regex
