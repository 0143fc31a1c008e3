#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rdf::xsd {

// An integer of any size. Values that fit in 64 bits live in a machine word and never touch the
// heap; larger ones are GMP integers. The representation is canonical (a big value never fits
// 64 bits), so equality and ordering can look at the small path first.
class Integer {
 public:
  Integer() = default;
  Integer(std::int64_t value) : small_(value) {}  // NOLINT: integers convert implicitly
  Integer(const Integer& other) : small_(other.small_) {
    if (other.big_) copy_big(other);
  }
  Integer(Integer&&) noexcept = default;
  Integer& operator=(const Integer& other);
  Integer& operator=(Integer&&) noexcept = default;
  ~Integer();

  // An optional sign, then one or more ASCII digits; nothing else.
  static std::optional<Integer> parse(std::string_view text);
  // Ten to the power of exponent.
  static Integer pow10(std::uint32_t exponent);
  // The integer part of a finite double, truncated toward zero.
  static Integer from_double_truncated(double value);

  bool fits_int64() const { return !big_; }
  // Only meaningful when fits_int64().
  std::int64_t int64() const { return small_; }
  int sign() const;
  bool is_zero() const { return !big_ && small_ == 0; }
  // Bits of the magnitude (0 for zero).
  std::size_t bit_length() const;

  // Divides by ten as often as the value allows, at most `at_most` times; returns how often.
  std::uint32_t remove_trailing_zeros(std::uint32_t at_most);

  std::string to_string() const;
  double to_double() const;

  Integer operator-() const;
  friend Integer operator+(const Integer& a, const Integer& b);
  friend Integer operator-(const Integer& a, const Integer& b);
  friend Integer operator*(const Integer& a, const Integer& b);
  // Quotient truncated toward zero and the remainder with the dividend's sign. The divisor must
  // not be zero.
  static void divide(const Integer& dividend, const Integer& divisor, Integer& quotient,
                     Integer& remainder);

  friend bool operator==(const Integer& a, const Integer& b);
  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b);

 private:
  friend class GmpOperand;
  struct Big;
  struct BigDeleter {
    void operator()(Big* big) const;
  };

  void copy_big(const Integer& other);
  static Integer from_big(Big&& big);

  std::int64_t small_ = 0;
  std::unique_ptr<Big, BigDeleter> big_;
};

}  // namespace rdf::xsd
