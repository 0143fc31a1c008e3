#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// An exact signed integer of any size: a machine integer while the value fits, GMP beyond.
// Immutable, so copies share the large representation.
class ExactInteger {
 public:
  ExactInteger() = default;
  explicit ExactInteger(std::int64_t value) : small_(value) {}

  // digits: one or more ASCII decimal digits. A negative zero is zero.
  static ExactInteger from_decimal(std::string_view digits, bool negative);

  // -1, 0 or 1.
  int sign() const;
  // Negative, zero or positive as this value is below, equal to or above the count.
  int compare(std::uint64_t count) const;
  // Decimal, with a leading '-' for negatives and no leading zeros.
  std::string to_string() const;

 private:
  struct Big;

  std::int64_t small_ = 0;
  std::shared_ptr<const Big> big_;  // set only when the value does not fit small_
};

}  // namespace engine
