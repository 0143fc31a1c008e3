/*
 * Finds the compiled pattern for a pattern and flags text in the cache, passing it a callback that
 * compiles the pattern in the SPARQL dialect.
 */
#include "engine/sparql_regex/pattern_cache.hpp"

namespace engine::sparql_regex {

Result<std::shared_ptr<const Pattern>> PatternCache::compiled(std::string_view pattern,
                                                              std::string_view flags) {
  return patterns_.compiled(pattern, flags,
                            [&] { return Pattern::compile_sparql(pattern, flags); });
}

}  // namespace engine::sparql_regex
