#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "engine/pattern/pattern.hpp"
#include "engine/sparql/function_error_slot.hpp"
#include "engine/sparql_regex/pattern_cache.hpp"
#include "query/algebra.hpp"
#include "query/prepared_query.hpp"

namespace engine {

// The functions that take the place of the built-in REGEX and REPLACE in every query the engine
// runs, so that patterns are read in the dialect of Python's re module.
inline constexpr std::string_view kInternalRegexIri = "urn:vexilo-brakka:internal:regex";
inline constexpr std::string_view kInternalReplaceIri = "urn:vexilo-brakka:internal:replace";

// The per-query side of that redirection: the calls rewritten when the query is prepared, and
// the pattern cache that every run of the query shares.
struct RegexFunctions {
  std::shared_ptr<sparql_regex::PatternCache> cache =
      std::make_shared<sparql_regex::PatternCache>();
  // Whether the redirection rewrote at least one call.
  bool uses_regex = false;

  // Rewrite every REGEX and REPLACE call inside the pattern or expression, nested patterns and
  // EXISTS included, into a call of the internal functions.
  void pattern(query::GraphPattern& pattern);
  void expression(query::Expression& expression);

  // Adds the internal functions to a run's functions when the query uses them; they park their
  // failures in the run's slot and give no value instead. Their searches draw on the allowance,
  // which must outlive the run.
  void register_functions(query::ExtensionFunctions& functions,
                          const std::shared_ptr<FunctionErrorSlot>& slot,
                          MatchAllowance& allowance) const;

 private:
  void redirect_from(std::variant<query::GraphPattern*, query::Expression*> root);
};

}  // namespace engine
