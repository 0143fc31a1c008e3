#include "engine/pattern/compiled_regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace engine::regex {

namespace {

// Bounds on one search, so that a pattern with catastrophic backtracking ends in an error
// instead of holding a thread (which runs without the interpreter lock) indefinitely.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKib = 128 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 32 * 1024 * 1024;

std::string error_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Python reads only the line feed as a line end.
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

}  // namespace

void CompiledRegex::Release::operator()(pcre2_code* code) const {
  pcre2_code_free(code);
}

CompiledRegex::MatchData::MatchData(std::size_t groups)
    : data_(pcre2_match_data_create(static_cast<uint32_t>(groups + 1), nullptr)) {}

CompiledRegex::MatchData::~MatchData() {
  pcre2_match_data_free(data_);
}

std::optional<Span> CompiledRegex::MatchData::group(std::size_t number) const {
  if (number >= pcre2_get_ovector_count(data_)) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
  if (ovector[2 * number] == PCRE2_UNSET) return std::nullopt;
  return Span{ovector[2 * number], ovector[2 * number + 1]};
}

std::expected<CompiledRegex, std::string> CompiledRegex::compile(std::string_view translated) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // ALT_CIRCUMFLEX: a multi-line "^" also matches after a final line feed, as in Python.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()),
                                   translated.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX,
                                   &error, &offset, compile_context());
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
  uint32_t flags = 0;
  if (options.non_empty) flags |= PCRE2_NOTEMPTY;
  if (options.text_is_checked) flags |= PCRE2_NO_UTF_CHECK;
  const int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                 text.size(), start, flags, data.data_, context.get());
  if (result >= 0) return true;
  if (result == PCRE2_ERROR_NOMATCH) return false;
  return std::unexpected(error_message(result));
}

}  // namespace engine::regex
