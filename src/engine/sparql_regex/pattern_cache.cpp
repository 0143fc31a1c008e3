#include "engine/sparql_regex/pattern_cache.hpp"

namespace engine::sparql_regex {

namespace {

// Both texts may hold any character, so the flags go first behind their length.
std::string cache_key(std::string_view pattern, std::string_view flags) {
  std::string key = std::to_string(flags.size());
  key += ':';
  key += flags;
  key += pattern;
  return key;
}

}  // namespace

Result<std::shared_ptr<const Pattern>> PatternCache::compiled(std::string_view pattern,
                                                              std::string_view flags) {
  std::string key = cache_key(pattern, flags);
  {
    std::lock_guard lock(mutex_);
    if (const auto found = patterns_.find(key); found != patterns_.end()) return found->second;
  }
  auto compiled = Pattern::compile_sparql(pattern, flags);
  if (!compiled) return fail(std::move(compiled.error()));
  auto shared = std::make_shared<const Pattern>(std::move(*compiled));
  std::lock_guard lock(mutex_);
  if (patterns_.size() >= kCapacity) patterns_.clear();
  patterns_.insert_or_assign(std::move(key), shared);
  return shared;
}

std::size_t PatternCache::size() const {
  std::lock_guard lock(mutex_);
  return patterns_.size();
}

}  // namespace engine::sparql_regex
