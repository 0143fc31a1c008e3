#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The engine's own types, declared here so that its header stays out of every includer.
struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace query::regex {

struct Span {
  std::size_t start;  // byte offsets into the searched text
  std::size_t end;
};

// SPARQL's REGEX and REPLACE read patterns as XPath does, with XPath's flag letters.
struct XPathFlags {
  bool dot_all = false;      // s
  bool multi_line = false;   // m
  bool ignore_case = false;  // i
  bool extended = false;     // x: whitespace outside classes is dropped
  bool literal = false;      // q: the pattern is plain text

  // None when the text holds a letter XPath does not define.
  static std::optional<XPathFlags> parse(std::string_view letters);
};

// A pattern already in the engine's syntax, every flag written inline, matched with Python's line
// rules: only the line feed ends a line, and a multi-line "^" also matches after a final one.
struct PythonTranslation {};

// How a pattern text is read; the two dialects share everything past compilation.
using Dialect = std::variant<XPathFlags, PythonTranslation>;

// A compiled pattern. Read-only after compilation, so one value may be searched from several
// threads at once; everything a search writes is the caller's. Every search runs under the same
// bounds, so that a pattern with catastrophic backtracking ends in an error instead of holding a
// thread (which runs without the interpreter lock) indefinitely.
class CompiledRegex {
 public:
  // The groups of one search, owned by the caller so that searches share nothing.
  class MatchData {
   public:
    // Room for the whole match and every capture group of `regex`.
    explicit MatchData(const CompiledRegex& regex);
    ~MatchData();
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;

    // The span of a group in the last successful search; none when it took no part.
    std::optional<Span> group(std::size_t number) const;

   private:
    friend class CompiledRegex;
    ::pcre2_real_match_data_8* data_;
  };

  // The processor time that a run of searches may take together: a fixed allowance, and one per
  // byte of every text the run searches. PCRE2's own budget counts the work at each start
  // position afresh, so a pattern that backtracks heavily at each of many starts stays under it
  // while the search runs for hours; and a query that searches row after row would start each
  // row's search afresh too. One budget serves one run on one thread.
  class SearchBudget {
   public:
    SearchBudget();
    // A budget whose fixed allowance is the given one rather than the engine's.
    explicit SearchBudget(std::chrono::nanoseconds allowed);
    // Adds the allowance for one more text of this many bytes.
    void allow(std::size_t text_size);
    // Called as each search starts and ends, and at every start position it tries.
    void start_search();
    void end_search();
    bool exhausted();

   private:
    std::chrono::nanoseconds allowed_;
    // Time inside the finished searches, by the steady clock.
    std::chrono::nanoseconds searched_{0};
    std::chrono::steady_clock::time_point search_started_;
    std::optional<std::chrono::nanoseconds> slow_since_;  // thread CPU time once found slow
    std::chrono::steady_clock::time_point next_processor_check_;
  };

  struct SearchOptions {
    bool not_empty_at_start = false;  // refuse an empty match at `start` (later ones may be empty)
    bool text_is_checked = false;     // the text is known to be valid UTF-8
    // Shared by a run of searches, which has allowed it for the text; none: the search's own.
    SearchBudget* budget = nullptr;
  };

  // The engine's message when it refuses the pattern.
  static std::expected<CompiledRegex, std::string> compile(std::string_view pattern,
                                                           const Dialect& dialect);

  // Searches `text` from byte `start`, with all of `text` visible to anchors and look-behind.
  // True when a match was found; the engine's message when the search itself failed, for
  // example on reaching its backtracking budget or on text that is not UTF-8.
  std::expected<bool, std::string> search(std::string_view text, std::size_t start,
                                          SearchOptions options, MatchData& data) const;

  std::size_t capture_count() const;

 private:
  struct Release {
    void operator()(::pcre2_real_code_8* code) const;
  };
  explicit CompiledRegex(::pcre2_real_code_8* code) : code_(code) {}

  std::unique_ptr<::pcre2_real_code_8, Release> code_;
};

}  // namespace query::regex
