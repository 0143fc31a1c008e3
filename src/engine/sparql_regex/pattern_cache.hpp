#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "engine/error.hpp"
#include "engine/pattern/pattern.hpp"

namespace engine::sparql_regex {

// The compiled patterns of one query's REGEX and REPLACE calls, keyed by pattern text and flags
// text and shared by every run of the query, on any thread. The lock is held for a lookup or an
// insert only, never while a pattern compiles; failures are not kept.
class PatternCache {
 public:
  // Past this many entries the cache starts again empty rather than trimming.
  static constexpr std::size_t kCapacity = 128;

  Result<std::shared_ptr<const Pattern>> compiled(std::string_view pattern, std::string_view flags);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  absl::flat_hash_map<std::string, std::shared_ptr<const Pattern>> patterns_;
};

}  // namespace engine::sparql_regex
