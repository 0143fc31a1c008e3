#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace engine::functions {

// The numeric value of an sh:order lexical form (optional sign, digits with an optional
// fraction, optional exponent), held exactly and compared without ever being expanded, so
// 1e999999 costs no more than 1.
class ParameterOrder {
 public:
  static Result<ParameterOrder> parse(std::string_view lexical);

  friend std::strong_ordering operator<=>(const ParameterOrder& a, const ParameterOrder& b);
  friend bool operator==(const ParameterOrder& a, const ParameterOrder& b) {
    return (a <=> b) == 0;
  }

 private:
  // The value is sign × 0.digits × 10^exponent, digits without leading or trailing zeros; zero
  // has no digits.
  bool negative_ = false;
  std::string digits_;
  std::int64_t exponent_ = 0;
};

}  // namespace engine::functions
