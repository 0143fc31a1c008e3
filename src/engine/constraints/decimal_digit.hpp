#pragma once

#include <optional>

namespace engine::constraints {

// The value 0 to 9 of a Unicode decimal digit (general category Nd), or nothing.
std::optional<int> decimal_digit(char32_t character);

}  // namespace engine::constraints
