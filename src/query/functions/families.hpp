#pragma once

#include <optional>
#include <span>

#include "query/algebra.hpp"
#include "query/functions/function_library.hpp"
#include "rdf/term.hpp"

// The families of built-in functions behind call_builtin; each returns nothing for an operator
// outside its family as for an expression error, and the dispatcher only hands it its own.
namespace query::functions {

using Arguments = std::span<const rdf::TermView>;
using Result = std::optional<rdf::Term>;

Result call_term_function(Operator op, Arguments args, FunctionContext& context);
Result call_string_function(Operator op, Arguments args);
Result call_numeric_function(Operator op, Arguments args, FunctionContext& context);
Result call_date_function(Operator op, Arguments args, FunctionContext& context);
Result call_hash_function(Operator op, Arguments args, FunctionContext& context);

// The boolean-valued members of the term family and the comparisons, without building the
// literal; call_builtin builds it.
bool is_term_test(Operator op);
std::optional<bool> test_term(Operator op, Arguments args);
std::optional<bool> test_comparison(Operator op, Arguments args);

}  // namespace query::functions
