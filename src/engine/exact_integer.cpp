/*
 * Implements ExactInteger, which keeps a value in a 64-bit integer when std::from_chars can parse
 * it and in a GMP integer otherwise. Big owns one mpz_t and cannot be copied, so copies of an
 * ExactInteger share it through the shared pointer. Every reader checks big_ first and uses small_
 * only when big_ is unset.
 */
#include "engine/exact_integer.hpp"

#include <charconv>

#include <gmp.h>

namespace engine {

struct ExactInteger::Big {
  mpz_t value;

  Big() { mpz_init(value); }
  ~Big() { mpz_clear(value); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

ExactInteger ExactInteger::from_decimal(std::string_view digits, bool negative) {
  std::string text;
  text.reserve(digits.size() + 1);
  if (negative) text += '-';
  text += digits;
  ExactInteger result;
  // "-0" parses to 0. A value out of range makes from_chars fail: twenty nines, for example, fall
  // through to GMP.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result.small_);
  if (error == std::errc() && end == text.data() + text.size()) return result;
  auto big = std::make_shared<Big>();
  mpz_set_str(big->value, text.c_str(), 10);
  result.small_ = 0;
  result.big_ = std::move(big);
  return result;
}

int ExactInteger::sign() const {
  if (big_) return mpz_sgn(big_->value);
  return (small_ > 0) - (small_ < 0);
}

int ExactInteger::compare(std::uint64_t count) const {
  if (big_) {
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    const int c = mpz_cmp_ui(big_->value, static_cast<unsigned long>(count));
    return (c > 0) - (c < 0);
  }
  if (small_ < 0) return -1;
  const auto value = static_cast<std::uint64_t>(small_);
  return (value > count) - (value < count);
}

std::string ExactInteger::to_string() const {
  if (!big_) return std::to_string(small_);
  // mpz_sizeinbase can report one digit too many, and the two extra bytes hold a sign and the
  // terminator, so the text is cut at the first NUL.
  std::string text(mpz_sizeinbase(big_->value, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, big_->value);
  text.resize(text.find('\0'));
  return text;
}

}  // namespace engine
