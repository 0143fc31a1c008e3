#pragma once

#include <compare>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "query/algebra.hpp"
#include "query/regex/match_allowance.hpp"
#include "rdf/term.hpp"

namespace query {

// Per-run state of the built-in functions. One context serves one query run on one thread.
struct FunctionContext {
  // NOW's value for the whole run, fixed on its first use when not set beforehand.
  std::optional<rdf::Term> now;
  // The generator of RAND and the UUIDs, seeded on first use so runs without them pay nothing.
  std::optional<std::mt19937_64> generator;
  // The base IRI against which IRI() resolves relative references.
  std::optional<std::string> base_iri;
  // The searches of REGEX and REPLACE share one allowance for the whole run, so that a pattern
  // that spends it on one row does not get it afresh on the next; the first search that fails on
  // a bound leaves its message here, and the run ends with it.
  regex::MatchAllowance regex_allowance;
  std::optional<std::string> regex_failure;

  std::mt19937_64& random() {
    if (!generator) generator.emplace(std::random_device{}());
    return *generator;
  }
};

// Every operator that is a plain function of its evaluated arguments: term tests and accessors,
// string, numeric, date/time and hash functions, arithmetic, the comparisons and sameTerm. The
// operators that control evaluation (|| && ! BOUND IF COALESCE IN EXISTS BNODE) are not here.
// Empty results are expression errors, including a wrong number of arguments.
std::optional<rdf::Term> call_builtin(Operator op, std::span<const rdf::TermView> args,
                                      FunctionContext& context);

// The built-ins whose value is a boolean decided by their argument terms alone: the
// comparisons, sameTerm, LANGMATCHES and the term tests. Filters take the answer without
// building its literal. Empty for an expression error.
bool is_boolean_test(Operator op);
std::optional<bool> call_boolean_test(Operator op, std::span<const rdf::TermView> args);

// STR, LANG and DATATYPE give a part of their argument's term, as a view that lives as long as
// the argument's text (the datatype of a simple or tagged literal: a static string). Empty for
// an expression error.
bool is_term_part(Operator op);
std::optional<rdf::TermView> term_part(Operator op, rdf::TermView term);

// Functions named by IRI: the XSD constructor casts. Empty for a failed cast and for an IRI
// that names no function here.
std::optional<rdf::Term> call_function_iri(std::string_view iri,
                                           std::span<const rdf::TermView> args);

// REGEX(text, pattern[, flags]) and REPLACE(text, pattern, replacement[, flags]) with the XPath
// flags s, m, i, x and q. Compiled patterns are cached by pattern text and flags, shared by
// every thread. Searches draw on the context's allowance and leave a failure there.
std::optional<rdf::Term> call_regex(std::span<const rdf::TermView> args, FunctionContext& context);
std::optional<rdf::Term> call_replace(std::span<const rdf::TermView> args,
                                      FunctionContext& context);

// The effective boolean value; empty for terms that have none (IRIs, blank nodes, literals of
// other datatypes). Ill-typed booleans and numbers are false.
std::optional<bool> effective_boolean_value(rdf::TermView term);

// SPARQL `=`: values of known types compared by value, other terms by identity. Empty when the
// answer is a type error (two literals of which at least one is of an unknown type, differing
// as terms, or values that cannot be compared).
std::optional<bool> values_equal(rdf::TermView a, rdf::TermView b);

// The order behind < > <= >=; unordered when the comparison is defined but has no answer (a NaN
// takes part, so every operator but != is false), empty when it is a type error.
std::optional<std::partial_ordering> values_compare(rdf::TermView a, rdf::TermView b);

// The total order of ORDER BY: blank nodes, then IRIs, then literals; literals that the
// operators order compare so, others by datatype, language and lexical form.
int order_compare(rdf::TermView a, rdf::TermView b);

}  // namespace query
