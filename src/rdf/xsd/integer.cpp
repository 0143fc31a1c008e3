/*
 * Implements Integer as a 64-bit word, with a GMP integer beside it only when the value does not
 * fit. Each operation first tries the machine-word path with overflow checks and falls back to GMP
 * only when that path cannot give the result. from_big hands every GMP result back in canonical
 * form, small whenever it fits. Every GMP call runs inside a GmpScope, declared before the GMP
 * variables so the scope is still open while their destructors run during unwinding. Sizes that
 * could pass GMP's limit are first checked with require_gmp_size.
 */
#include "rdf/xsd/integer.hpp"

#include <gmp.h>

#include "rdf/xsd/floating.hpp"
#include "rdf/xsd/gmp_memory.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rdf::xsd {

// Owns one mpz_t, initialised on construction; it cannot be copied, so a value moves between Bigs
// only by mpz_swap.
struct Integer::Big {
  mpz_t value;
  Big() { mpz_init(value); }
  explicit Big(std::int64_t v) {
    mpz_init(value);
    set(v);
  }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  // Skipped while a failed GMP allocation is unwinding: the variable may be inconsistent, so it is
  // abandoned instead of cleared.
  ~Big() {
    if (!gmp_operation_failed()) mpz_clear(value);
  }

  // GMP's long is 64 bits on the platforms we build for; the static_assert keeps it honest.
  void set(std::int64_t v) { mpz_set_si(value, static_cast<long>(v)); }
};

static_assert(sizeof(long) == sizeof(std::int64_t));

// The GMP view of an integer, borrowing the big value or materialising a small one.
class GmpOperand {
 public:
  // A big value is borrowed without copying. A small one is materialised into own_, which can
  // allocate, so operands are built inside a GmpScope.
  explicit GmpOperand(const Integer& integer) {
    if (integer.big_) {
      view_ = integer.big_->value;
    } else {
      mpz_init_set_si(own_, static_cast<long>(integer.small_));
      owned_ = true;
      view_ = own_;
    }
  }
  GmpOperand(const GmpOperand&) = delete;
  GmpOperand& operator=(const GmpOperand&) = delete;
  // Only the materialised copy is cleared; a borrowed view belongs to the Integer it came from.
  ~GmpOperand() {
    if (owned_) mpz_clear(own_);
  }
  mpz_srcptr get() const { return view_; }

 private:
  mpz_t own_;
  bool owned_ = false;
  mpz_srcptr view_ = nullptr;
};

// Defined here, where Big is complete, so the header can hold a unique_ptr to the incomplete type.
void Integer::BigDeleter::operator()(Big* big) const {
  delete big;
}

Integer::~Integer() = default;

Integer& Integer::operator=(const Integer& other) {
  if (this == &other) return *this;
  // Copied aside first: a failed allocation leaves this value as it was.
  Integer copy(other);
  return *this = std::move(copy);
}

// big_ is set only after mpz_set succeeds, so a failed allocation leaves it as it was.
void Integer::copy_big(const Integer& other) {
  GmpScope scope;
  std::unique_ptr<Big, BigDeleter> big(new Big);
  mpz_set(big->value, other.big_->value);
  big_ = std::move(big);
}

// Canonicalises: a result that fits a long becomes small. Otherwise its limbs move into a new Big
// by mpz_swap, so no digits are copied, and the argument is left holding the new Big's empty
// value.
Integer Integer::from_big(Big&& big) {
  Integer result;
  if (mpz_fits_slong_p(big.value)) {
    result.small_ = mpz_get_si(big.value);
    return result;
  }
  result.big_.reset(new Big);
  mpz_swap(result.big_->value, big.value);
  return result;
}

std::optional<Integer> Integer::parse(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    pos = 1;
  }
  // A lone sign, or empty text, has no digits.
  if (pos == text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  bool fits = true;
  for (std::size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Once the magnitude passes 64 bits it is no longer accumulated, but every later character is
    // still checked to be a digit.
    if (fits && (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                 __builtin_add_overflow(magnitude, static_cast<unsigned>(c - '0'), &magnitude))) {
      fits = false;
    }
  }
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (fits && magnitude <= kMaxPositive) {
    auto v = static_cast<std::int64_t>(magnitude);
    return Integer(negative ? -v : v);
  }
  // The one magnitude past int64 max that still fits is the magnitude of -9223372036854775808,
  // which is max + 1.
  if (fits && negative && magnitude == kMaxPositive + 1) {
    return Integer(std::numeric_limits<std::int64_t>::min());
  }
  // Four bits a digit bounds the size from above.
  require_gmp_size(4 * (text.size() - pos));
  GmpScope scope;
  Big big;
  // mpz_set_str needs a NUL-terminated string and gets only the digits, because the sign was
  // consumed; texts with many leading zeros reach GMP and from_big makes them small again.
  std::string digits(text.substr(pos));
  mpz_set_str(big.value, digits.c_str(), 10);
  if (negative) mpz_neg(big.value, big.value);
  return from_big(std::move(big));
}

Integer Integer::pow10(std::uint32_t exponent) {
  // 10^18 is the largest power of ten in int64, so exponents up to 18 stay small; from 19 on, GMP
  // computes the value.
  if (exponent <= 18) {
    std::int64_t v = 1;
    for (std::uint32_t i = 0; i < exponent; ++i) v *= 10;
    return Integer(v);
  }
  require_gmp_size(4 * static_cast<std::size_t>(exponent));
  GmpScope scope;
  Big big;
  mpz_ui_pow_ui(big.value, 10, exponent);
  return from_big(std::move(big));
}

Integer Integer::from_double_truncated(double value) {
  double truncated = std::trunc(value);
  // 9.0e18 lies below int64 max, so the cast is defined. Larger magnitudes go through GMP, and
  // from_big still returns small those that fit, such as 9.1e18.
  if (std::fabs(truncated) < 9.0e18) return Integer(static_cast<std::int64_t>(truncated));
  GmpScope scope;
  Big big;
  mpz_set_d(big.value, truncated);
  return from_big(std::move(big));
}

int Integer::sign() const {
  if (big_) return mpz_sgn(big_->value);
  return (small_ > 0) - (small_ < 0);
}

std::size_t Integer::bit_length() const {
  if (big_) return mpz_sizeinbase(big_->value, 2);
  if (small_ == 0) return 0;
  // Negating in unsigned arithmetic handles INT64_MIN, whose magnitude 2^63 has no int64 form,
  // giving 64 bits. For 5, clz is 61 and the result is 3.
  std::uint64_t magnitude =
      small_ < 0 ? 0 - static_cast<std::uint64_t>(small_) : static_cast<std::uint64_t>(small_);
  return 64 - static_cast<std::size_t>(__builtin_clzll(magnitude));
}

std::uint32_t Integer::remove_trailing_zeros(std::uint32_t at_most) {
  // Zero divides by ten without end, so it returns 0 at once.
  if (is_zero()) return 0;
  if (!big_) {
    std::uint32_t removed = 0;
    // Example: 1200 with at_most 1 becomes 120 and returns 1.
    while (removed < at_most && small_ % 10 == 0) {
      small_ /= 10;
      ++removed;
    }
    return removed;
  }
  // One pass over all factors of ten, then the surplus put back: a loop of single divisions
  // would be quadratic in the digits of a long run of zeros.
  GmpScope scope;
  Big stripped;
  mpz_t ten;
  mpz_init_set_ui(ten, 10);
  auto removed = mpz_remove(stripped.value, big_->value, ten);
  mpz_clear(ten);
  // Example: if mpz_remove found 5 factors and at_most is 3, then 10^2 is multiplied back and 3 is
  // returned.
  if (removed > at_most) {
    Big surplus;
    mpz_ui_pow_ui(surplus.value, 10, removed - at_most);
    mpz_mul(stripped.value, stripped.value, surplus.value);
    removed = at_most;
  }
  *this = from_big(std::move(stripped));
  return static_cast<std::uint32_t>(removed);
}

std::string Integer::to_string() const {
  if (!big_) {
    // 24 bytes hold the longest int64 text, the 20 characters of -9223372036854775808.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, small_).ptr;
    return std::string(buffer, end);
  }
  // mpz_sizeinbase in base 10 may be one too large. Two more bytes leave room for a minus sign and
  // the NUL, and the resize cuts the text at the NUL that mpz_get_str writes.
  std::string text(mpz_sizeinbase(big_->value, 10) + 2, '\0');
  GmpScope scope;
  mpz_get_str(text.data(), 10, big_->value);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

double Integer::to_double() const {
  if (!big_) return static_cast<double>(small_);
  // mpz_get_d truncates; the decimal text rounds to nearest like any literal.
  return *parse_double(to_string());
}

Integer Integer::operator-() const {
  // INT64_MIN has no int64 negation, so it takes the GMP path and yields the big value 2^63.
  if (!big_ && small_ != std::numeric_limits<std::int64_t>::min()) return Integer(-small_);
  GmpScope scope;
  GmpOperand a(*this);
  Big big;
  mpz_neg(big.value, a.get());
  return from_big(std::move(big));
}

Integer operator+(const Integer& a, const Integer& b) {
  std::int64_t sum;
  if (!a.big_ && !b.big_ && !__builtin_add_overflow(a.small_, b.small_, &sum)) return sum;
  // A sum has at most one bit more than its larger operand.
  require_gmp_size(std::max(a.bit_length(), b.bit_length()) + 1);
  GmpScope scope;
  GmpOperand x(a);
  GmpOperand y(b);
  Integer::Big big;
  mpz_add(big.value, x.get(), y.get());
  return Integer::from_big(std::move(big));
}

Integer operator-(const Integer& a, const Integer& b) {
  std::int64_t difference;
  if (!a.big_ && !b.big_ && !__builtin_sub_overflow(a.small_, b.small_, &difference)) {
    return difference;
  }
  require_gmp_size(std::max(a.bit_length(), b.bit_length()) + 1);
  GmpScope scope;
  GmpOperand x(a);
  GmpOperand y(b);
  Integer::Big big;
  mpz_sub(big.value, x.get(), y.get());
  return Integer::from_big(std::move(big));
}

Integer operator*(const Integer& a, const Integer& b) {
  std::int64_t product;
  if (!a.big_ && !b.big_ && !__builtin_mul_overflow(a.small_, b.small_, &product)) return product;
  // A product has at most as many bits as its operands together.
  require_gmp_size(a.bit_length() + b.bit_length());
  GmpScope scope;
  GmpOperand x(a);
  GmpOperand y(b);
  Integer::Big big;
  mpz_mul(big.value, x.get(), y.get());
  return Integer::from_big(std::move(big));
}

void Integer::divide(const Integer& dividend, const Integer& divisor, Integer& quotient,
                     Integer& remainder) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // INT64_MIN / -1 overflows int64, so only that small pair takes the GMP path. C++ / and %
  // truncate toward zero as mpz_tdiv_qr does, so both paths agree: -7 by 2 gives -3 remainder -1.
  if (!dividend.big_ && !divisor.big_ && !(dividend.small_ == kMin && divisor.small_ == -1)) {
    std::int64_t q = dividend.small_ / divisor.small_;
    std::int64_t r = dividend.small_ % divisor.small_;
    quotient = Integer(q);
    remainder = Integer(r);
    return;
  }
  GmpScope scope;
  GmpOperand x(dividend);
  GmpOperand y(divisor);
  Big q;
  Big r;
  mpz_tdiv_qr(q.value, r.value, x.get(), y.get());
  quotient = from_big(std::move(q));
  remainder = from_big(std::move(r));
}

bool operator==(const Integer& a, const Integer& b) {
  if (!a.big_ && !b.big_) return a.small_ == b.small_;
  // Because the form is canonical, a small value never equals a big one. Two big values need no
  // GmpScope, since mpz_cmp does not allocate.
  if (!a.big_ || !b.big_) return false;
  return mpz_cmp(a.big_->value, b.big_->value) == 0;
}

std::strong_ordering operator<=>(const Integer& a, const Integer& b) {
  if (!a.big_ && !b.big_) return a.small_ <=> b.small_;
  // Mixed pairs are compared by GMP after materialising the small side, which can allocate, hence
  // the scope.
  GmpScope scope;
  GmpOperand x(a);
  GmpOperand y(b);
  return mpz_cmp(x.get(), y.get()) <=> 0;
}

}  // namespace rdf::xsd
