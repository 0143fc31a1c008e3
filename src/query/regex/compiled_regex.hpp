#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "query/regex/match_allowance.hpp"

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
// threads at once; everything a search writes is the caller's. Every search draws on the
// allowance of the call it serves, so that a pattern with catastrophic backtracking ends in an
// error instead of holding a thread (which runs without the interpreter lock) indefinitely.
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

  struct SearchOptions {
    bool not_empty_at_start = false;  // refuse an empty match at `start` (later ones may be empty)
    bool text_is_checked = false;     // the text is known to be valid UTF-8
  };

  // The engine's message when it refuses the pattern.
  static std::expected<CompiledRegex, std::string> compile(std::string_view pattern,
                                                           const Dialect& dialect);

  // Searches `text` from byte `start`, with all of `text` visible to anchors and look-behind,
  // drawing its steps from the allowance, which the caller has given the text's part. True when
  // a match was found; the engine's message when the search itself failed, for example
  // "match limit exceeded" on finding the allowance spent, or on text that is not UTF-8.
  std::expected<bool, std::string> search(std::string_view text, std::size_t start,
                                          SearchOptions options, MatchData& data,
                                          MatchAllowance& allowance) const;

  std::size_t capture_count() const;

 private:
  struct Release {
    void operator()(::pcre2_real_code_8* code) const;
  };
  explicit CompiledRegex(::pcre2_real_code_8* code) : code_(code) {}

  std::unique_ptr<::pcre2_real_code_8, Release> code_;
};

}  // namespace query::regex
