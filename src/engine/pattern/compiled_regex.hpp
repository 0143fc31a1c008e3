#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The engine's own types, declared here so that its header stays out of every includer.
struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace engine::regex {

struct Span {
  std::size_t start;  // byte offsets into the searched text
  std::size_t end;
};

// The engine's compiled form of a translated pattern. Read-only after compilation, so one value
// may be searched from several threads at once; everything a search writes is the caller's.
class CompiledRegex {
 public:
  // The groups of one search, allocated per search so that searches share nothing.
  class MatchData {
   public:
    // Room for the whole match and `groups` capture groups.
    explicit MatchData(std::size_t groups);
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
    bool non_empty = false;        // pass over empty matches
    bool text_is_checked = false;  // the text already passed an earlier search's UTF-8 check
  };

  // The engine's message when it refuses the translation.
  static std::expected<CompiledRegex, std::string> compile(std::string_view translated);

  // Searches `text` from byte `start`, with all of `text` visible to anchors and look-behind.
  // True when a match was found; the engine's message when the search itself failed, for
  // example on reaching its backtracking budget.
  std::expected<bool, std::string> search(std::string_view text, std::size_t start,
                                          SearchOptions options, MatchData& data) const;

 private:
  struct Release {
    void operator()(::pcre2_real_code_8* code) const;
  };
  explicit CompiledRegex(::pcre2_real_code_8* code) : code_(code) {}

  std::unique_ptr<::pcre2_real_code_8, Release> code_;
};

}  // namespace engine::regex
