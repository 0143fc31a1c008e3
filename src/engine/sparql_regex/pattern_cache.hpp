#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/error.hpp"
#include "engine/pattern/pattern.hpp"
#include "query/regex/pattern_cache.hpp"

namespace engine::sparql_regex {

// The compiled patterns of one query's REGEX and REPLACE calls, keyed by pattern text and flags
// text and shared by every run of the query, on any thread. Failures are not kept.
class PatternCache {
 public:
  // Past this many entries the cache starts again empty rather than trimming.
  static constexpr std::size_t kCapacity = 128;

  Result<std::shared_ptr<const Pattern>> compiled(std::string_view pattern, std::string_view flags);
  std::size_t size() const { return patterns_.size(); }

 private:
  query::regex::PatternCache<Pattern> patterns_{kCapacity};
};

}  // namespace engine::sparql_regex
