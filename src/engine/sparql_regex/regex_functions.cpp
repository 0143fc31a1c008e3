// The internal REGEX and REPLACE functions, matching with Python-dialect patterns.
#include "engine/sparql_regex/regex_functions.hpp"

#include <optional>
#include <span>
#include <string>

#include "engine/pattern/text_replace.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

using Arguments = std::span<const rdf::TermView>;
using Slot = std::shared_ptr<FunctionErrorSlot>;
using Cache = std::shared_ptr<sparql_regex::PatternCache>;

// Simple, language-tagged or xsd:string literals: the only texts, patterns and replacements.
bool is_string_literal(rdf::TermView term) {
  return term.is_literal() &&
         (!term.language.empty() || term.datatype.empty() || term.datatype == rdf::kXsdString);
}

bool all_string_literals(Arguments arguments) {
  for (const rdf::TermView& argument : arguments) {
    if (!is_string_literal(argument)) return false;
  }
  return true;
}

// A boolean false stands for no flags at all.
std::string_view flags_text(Arguments arguments, std::size_t position) {
  if (arguments.size() <= position) return {};
  const rdf::TermView flags = arguments[position];
  if (flags.is_literal() && flags.datatype == rdf::vocab::kXsdBoolean &&
      (flags.value == "0" || flags.value == "false")) {
    return {};
  }
  return flags.value;
}

// The result has the form of the text argument: simple, with its language tag, or typed.
rdf::Term like(rdf::TermView text, std::string value) {
  if (!text.language.empty())
    return rdf::Term::tagged(std::move(value), std::string(text.language));
  if (!text.datatype.empty()) return rdf::Term::typed(std::move(value), std::string(text.datatype));
  return rdf::Term::literal(std::move(value));
}

// Matching errors of the pattern layer speak of sh:pattern; here they are REGEX's.
Error regex_matching_error(const Error& error) {
  std::string message = error.display();
  replace_all(message, "sh:pattern", "SPARQL REGEX");
  return Error::runtime(std::move(message));
}

Result<rdf::Term> regex_match(Arguments arguments, sparql_regex::PatternCache& cache,
                              MatchAllowance& allowance) {
  auto pattern = VB_TRY(cache.compiled(arguments[1].value, flags_text(arguments, 2)));
  auto found = pattern->is_match(arguments[0].value, allowance);
  if (!found) return fail(regex_matching_error(found.error()));
  return rdf::Term::typed(*found ? "true" : "false", std::string(rdf::vocab::kXsdBoolean));
}

// The flags change the matching as they do for REGEX, and every match is replaced.
Result<rdf::Term> regex_replace(Arguments arguments, sparql_regex::PatternCache& cache,
                                MatchAllowance& allowance) {
  auto pattern = VB_TRY(cache.compiled(arguments[1].value, flags_text(arguments, 3)));
  auto replaced = VB_TRY(pattern->replace(arguments[0].value, arguments[2].value, 0, allowance));
  return like(arguments[0], std::move(replaced));
}

// Wraps one of the two functions for the evaluator: calls with the wrong number or kinds of
// arguments give no value, and a failure is parked in the run's slot. The searches draw on the
// allowance of the call the run belongs to.
template <typename Function>
query::ExtensionFunction guarded(Function function, std::size_t texts, std::size_t most,
                                 Cache cache, Slot slot, MatchAllowance* allowance) {
  return [=](Arguments arguments) -> std::optional<rdf::Term> {
    if (slot->holds_error()) return std::nullopt;
    if (arguments.size() < texts || arguments.size() > most) return std::nullopt;
    if (!all_string_literals(arguments.first(texts))) return std::nullopt;
    auto result = function(arguments, *cache, *allowance);
    if (result) return std::move(*result);
    slot->store(std::move(result.error()));
    return std::nullopt;
  };
}

}  // namespace

void RegexFunctions::register_functions(query::ExtensionFunctions& functions,
                                        const std::shared_ptr<FunctionErrorSlot>& slot,
                                        MatchAllowance& allowance) const {
  if (!uses_regex) return;
  functions.insert_or_assign(std::string(kInternalRegexIri),
                             guarded(regex_match, 2, 3, cache, slot, &allowance));
  functions.insert_or_assign(std::string(kInternalReplaceIri),
                             guarded(regex_replace, 3, 4, cache, slot, &allowance));
}

}  // namespace engine
