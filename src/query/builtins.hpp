#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "query/algebra.hpp"

namespace query {

// A built-in function of the grammar's BuiltInCall, other than REGEX, REPLACE, EXISTS and the
// aggregates: its operator and how many arguments it takes.
struct Builtin {
  std::string_view name;  // upper case
  Operator op;
  std::size_t min_arguments;
  std::size_t max_arguments;
};

inline constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// Looks a name up case-insensitively.
std::optional<Builtin> find_builtin(std::string_view name);

// The name an operator prints under: the built-in's upper-case name or the operator symbol.
std::string_view operator_name(Operator op);

}  // namespace query
