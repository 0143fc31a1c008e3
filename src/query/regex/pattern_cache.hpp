#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

namespace query::regex {

// Compiled patterns keyed by pattern text and flags text, shared by every thread. The lock is
// held for a lookup or an insert only, never while a pattern compiles; failures are not kept.
// Past `capacity` entries the cache starts again empty rather than trimming.
template <class Compiled>
class PatternCache {
 public:
  explicit PatternCache(std::size_t capacity) : capacity_(capacity) {}

  // The cached pattern, or the result of `compile` (a callable returning
  // std::expected<Compiled, E>), stored when it succeeded.
  template <class Compile>
  auto compiled(std::string_view pattern, std::string_view flags, Compile compile)
      -> std::expected<std::shared_ptr<const Compiled>,
                       typename std::invoke_result_t<Compile>::error_type> {
    std::string key = cache_key(pattern, flags);
    {
      std::lock_guard lock(mutex_);
      if (const auto found = patterns_.find(key); found != patterns_.end()) return found->second;
    }
    auto made = VB_TRY(compile());
    auto shared = std::make_shared<const Compiled>(std::move(made));
    std::lock_guard lock(mutex_);
    if (patterns_.size() >= capacity_) patterns_.clear();
    patterns_.insert_or_assign(std::move(key), shared);
    return shared;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return patterns_.size();
  }

 private:
  // Both texts may hold any character, so the flags go first behind their length.
  static std::string cache_key(std::string_view pattern, std::string_view flags) {
    std::string key = std::to_string(flags.size());
    key += ':';
    key += flags;
    key += pattern;
    return key;
  }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  rdf::HashMap<std::string, std::shared_ptr<const Compiled>> patterns_;
};

}  // namespace query::regex
