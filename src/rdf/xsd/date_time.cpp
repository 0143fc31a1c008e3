/*
 * Parses, prints and orders the XSD date and time values. parse_date_time walks the lexical form
 * with a Cursor; read_fields reads only the fields the datatype has, and the optional timezone
 * follows. It then checks the day against the month and rolls a 24:00:00 time into the next day.
 * canonical prints the same fields back, and compare orders two values of one datatype, mapping
 * them onto a UTC time line built on days_from_civil when their timezones differ.
 */
#include "rdf/xsd/date_time.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "rdf/xsd/second_fraction.hpp"

namespace rdf::xsd {
namespace {

bool is_leap(std::int64_t year) {
  // This works for negative years too, since C++ remainders of multiples stay zero: 0 and -400 are
  // leap years, while -100 is not.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool has_year_field(Datatype t) {
  return t == Datatype::DateTime || t == Datatype::Date || t == Datatype::GYear ||
         t == Datatype::GYearMonth;
}
bool has_month_field(Datatype t) {
  return t == Datatype::DateTime || t == Datatype::Date || t == Datatype::GYearMonth ||
         t == Datatype::GMonth || t == Datatype::GMonthDay;
}
bool has_day_field(Datatype t) {
  return t == Datatype::DateTime || t == Datatype::Date || t == Datatype::GMonthDay ||
         t == Datatype::GDay;
}
bool has_time_field(Datatype t) {
  return t == Datatype::DateTime || t == Datatype::Time;
}

// A left-to-right reader over one lexical form.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool done() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool take(std::string_view s) {
    if (text_.substr(pos_, s.size()) != s) return false;
    pos_ += s.size();
    return true;
  }
  // Exactly n digits.
  std::optional<int> fixed_digits(int n) {
    // A number too short, or one with a non-digit, leaves the position unmoved and gives none.
    if (pos_ + n > text_.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < n; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += n;
    return value;
  }
  // A run of digits, possibly empty.
  std::string_view digit_run() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// '-'? then four digits, or more without a leading zero.
bool read_year(Cursor& in, std::int64_t& year) {
  bool negative = in.take('-');
  std::string_view digits = in.digit_run();
  // "0024" and "12024" pass, while "024" and "02024" fail.
  if (digits.size() < 4 || (digits.size() > 4 && digits[0] == '0')) return false;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Years beyond the int64 range fail in from_chars.
  if (ec != std::errc()) return false;
  year = negative ? -value : value;
  return true;
}

bool read_month(Cursor& in, std::uint8_t& month) {
  auto v = in.fixed_digits(2);
  if (!v || *v < 1 || *v > 12) return false;
  month = static_cast<std::uint8_t>(*v);
  return true;
}

bool read_day(Cursor& in, std::uint8_t& day) {
  auto v = in.fixed_digits(2);
  if (!v || *v < 1 || *v > 31) return false;
  day = static_cast<std::uint8_t>(*v);
  return true;
}

// The fraction digits after a dot, scaled to attoseconds; digits past the 18th are dropped.
bool read_fraction(Cursor& in, std::uint64_t& attos) {
  attos = 0;
  if (!in.take('.')) return true;
  std::string_view digits = in.digit_run();
  // A dot must be followed by at least one digit, so "12:00:00." fails.
  if (digits.empty()) return false;
  attos = attoseconds_of(digits);
  return true;
}

// hh:mm:ss(.s+)? with 24:00:00 (fraction zero) allowed for the end of the day.
bool read_time(Cursor& in, DateTime& value, bool& end_of_day) {
  auto hour = in.fixed_digits(2);
  if (!hour || !in.take(':')) return false;
  auto minute = in.fixed_digits(2);
  if (!minute || !in.take(':')) return false;
  auto second = in.fixed_digits(2);
  if (!second || *minute > 59 || *second > 59) return false;
  if (!read_fraction(in, value.attoseconds)) return false;
  end_of_day = *hour == 24;
  // The hour is checked only after the fraction, because 24 is valid only when everything after it
  // is zero: "24:00:00.0" passes, while "24:00:00.5" and "25:00:00" fail.
  if (*hour > 24 || (end_of_day && (*minute != 0 || *second != 0 || value.attoseconds != 0))) {
    return false;
  }
  // Hour 24 is stored as 0, and parse_date_time moves the date forward once the whole text has
  // been read.
  value.hour = end_of_day ? 0 : static_cast<std::uint8_t>(*hour);
  value.minute = static_cast<std::uint8_t>(*minute);
  value.second = static_cast<std::uint8_t>(*second);
  return true;
}

// Z, or +hh:mm / -hh:mm up to 14:00, or nothing.
bool read_timezone(Cursor& in, std::optional<std::int16_t>& timezone) {
  if (in.take('Z')) {
    // "Z" and "+00:00" both store 0, so both print back as Z.
    timezone = 0;
    return true;
  }
  if (!in.peek('+') && !in.peek('-')) return true;
  bool negative = in.peek('-');
  in.take(negative ? '-' : '+');
  auto hours = in.fixed_digits(2);
  if (!hours || !in.take(':')) return false;
  auto minutes = in.fixed_digits(2);
  // "+14:00" passes and "+14:01" fails; "-05:30" is stored as -330 minutes.
  if (!minutes || *minutes > 59 || *hours > 14 || (*hours == 14 && *minutes != 0)) return false;
  int offset = *hours * 60 + *minutes;
  timezone = static_cast<std::int16_t>(negative ? -offset : offset);
  return true;
}

// Moves an end-of-day value to midnight of the following day.
bool roll_to_next_day(DateTime& value) {
  if (!value.has_day()) return true;  // xsd:time: 24:00:00 is simply midnight
  // 1999-12-31 rolls over both day and month into 2000-01-01.
  if (value.day < days_in_month(value.year, value.month)) {
    ++value.day;
    return true;
  }
  value.day = 1;
  if (value.month < 12) {
    ++value.month;
    return true;
  }
  value.month = 1;
  // At the largest year the increment would overflow, so the value is refused.
  if (value.year == std::numeric_limits<std::int64_t>::max()) return false;
  ++value.year;
  return true;
}

bool read_fields(Datatype type, Cursor& in, DateTime& value, bool& end_of_day) {
  switch (type) {
    case Datatype::DateTime:
      return read_year(in, value.year) && in.take('-') && read_month(in, value.month) &&
             in.take('-') && read_day(in, value.day) && in.take('T') &&
             read_time(in, value, end_of_day);
    case Datatype::Date:
      return read_year(in, value.year) && in.take('-') && read_month(in, value.month) &&
             in.take('-') && read_day(in, value.day);
    case Datatype::Time:
      return read_time(in, value, end_of_day);
    case Datatype::GYear:
      return read_year(in, value.year);
    case Datatype::GYearMonth:
      return read_year(in, value.year) && in.take('-') && read_month(in, value.month);
    case Datatype::GMonth:
      return in.take("--") && read_month(in, value.month);
    case Datatype::GMonthDay:
      return in.take("--") && read_month(in, value.month) && in.take('-') &&
             read_day(in, value.day);
    case Datatype::GDay:
      return in.take("---") && read_day(in, value.day);
    // Any type outside the date/time family is refused, dateTimeStamp included, since the caller
    // maps it to dateTime first.
    default:
      return false;
  }
}

// A leap year stands in for a missing year so that --02-29 is a valid month and day.
constexpr std::int64_t kReferenceYear = 1972;

bool day_fits_month(const DateTime& value) {
  // read_day already bounds the day to 1–31. This check rejects "2023-02-29" and "--04-31" but
  // accepts "--02-29".
  if (!value.has_day() || !value.has_month()) return true;
  std::int64_t year = value.has_year() ? value.year : kReferenceYear;
  return value.day <= days_in_month(year, value.month);
}

struct TimelinePoint {
  // 128 bits hold days times 86400 for years near the int64 limits, which 64 bits cannot.
  __int128 seconds;
  std::uint64_t attoseconds;
  friend auto operator<=>(const TimelinePoint&, const TimelinePoint&) = default;
};

// The value on the UTC time line, missing fields filled from a fixed reference date, read at the
// given offset when it has no timezone of its own.
TimelinePoint timeline(const DateTime& v, int offset_minutes) {
  // Missing fields are filled as year 1972, month 12 and day 1. Two values of one type lack the
  // same fields, so the filler is equal on both sides.
  std::int64_t year = v.has_year() ? v.year : kReferenceYear;
  int month = v.has_month() ? v.month : 12;
  int day = v.has_day() ? v.day : 1;
  __int128 seconds = days_from_civil(year, month, day) * 86400 + v.hour * 3600 + v.minute * 60 +
                     v.second - offset_minutes * 60;
  return {seconds, v.attoseconds};
}

std::partial_ordering order_of(const TimelinePoint& a, const TimelinePoint& b) {
  return a <=> b;
}

constexpr int kWidestOffset = 14 * 60;

void append_two_digits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void append_year(std::string& out, std::int64_t year) {
  if (year < 0) out.push_back('-');
  // Negating in unsigned arithmetic keeps the smallest int64 year representable.
  std::uint64_t magnitude = year < 0 ? 0 - static_cast<std::uint64_t>(year) : year;
  std::string digits = std::to_string(magnitude);
  // Year 5 prints as "0005" and -44 as "-0044".
  if (digits.size() < 4) out.append(4 - digits.size(), '0');
  out += digits;
}

void append_time(std::string& out, const DateTime& v) {
  append_two_digits(out, v.hour);
  out.push_back(':');
  append_two_digits(out, v.minute);
  out.push_back(':');
  append_two_digits(out, v.second);
  append_fraction(out, v.attoseconds);
}

void append_timezone(std::string& out, std::optional<std::int16_t> timezone) {
  if (!timezone) return;
  if (*timezone == 0) {
    out.push_back('Z');
    return;
  }
  // An offset of -330 prints as "-05:30".
  int magnitude = std::abs(*timezone);
  out.push_back(*timezone < 0 ? '-' : '+');
  append_two_digits(out, magnitude / 60);
  out.push_back(':');
  append_two_digits(out, magnitude % 60);
}

}  // namespace

bool DateTime::has_year() const {
  return has_year_field(type);
}
bool DateTime::has_month() const {
  return has_month_field(type);
}
bool DateTime::has_day() const {
  return has_day_field(type);
}
bool DateTime::has_time() const {
  return has_time_field(type);
}

int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap(year)) return 29;
  // The month must be 1 to 12, as read_month ensures, because it indexes kDays.
  return kDays[month - 1];
}

namespace {

// The civil-to-days algorithm over 400-year eras, in whichever integer width the year needs.
template <typename Int>
Int days_from_civil_in(Int year, int month, int day) {
  // Counting years from March puts the leap day at the end of the year. Tracing 1970-01-01: the
  // year becomes 1969, era 4, year_of_era 369, shifted_month 10, day_of_year 306 and day_of_era
  // 135080, and 4·146097 + 135080 − 719468 = 0, so the result counts days from 1970-01-01.
  year -= month <= 2;
  // For negative years, subtracting 399 first makes the division round down, so year -1 falls in
  // era -1.
  Int era = (year >= 0 ? year : year - 399) / 400;
  Int year_of_era = year - era * 400;
  int shifted_month = month > 2 ? month - 3 : month + 9;
  Int day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  Int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

__int128 days_from_civil(__int128 year, int month, int day) {
  // 128-bit division is a library call; years of everyday size take the machine-word route.
  constexpr __int128 kWordSafeYears = std::int64_t{1} << 40;
  // Within ±2^40 years the day count stays below 2^49 and fits in 64 bits.
  if (year > -kWordSafeYears && year < kWordSafeYears) {
    return days_from_civil_in<std::int64_t>(static_cast<std::int64_t>(year), month, day);
  }
  return days_from_civil_in<__int128>(year, month, day);
}

std::optional<DateTime> parse_date_time(Datatype type, std::string_view text) {
  bool stamp = type == Datatype::DateTimeStamp;
  DateTime value;
  // dateTimeStamp is read with the dateTime grammar and differs only by needing a timezone, which
  // is checked below.
  value.type = stamp ? Datatype::DateTime : type;
  Cursor in(text);
  bool end_of_day = false;
  if (!read_fields(value.type, in, value, end_of_day)) return std::nullopt;
  if (!read_timezone(in, value.timezone) || !in.done()) return std::nullopt;
  // The day is checked before the roll, so "2024-02-29T24:00:00" is accepted and becomes
  // 2024-03-01T00:00:00.
  if (!day_fits_month(value)) return std::nullopt;
  if (stamp && !value.timezone) return std::nullopt;
  if (end_of_day && !roll_to_next_day(value)) return std::nullopt;
  return value;
}

std::string canonical(const DateTime& v) {
  std::string out;
  // gMonth, gMonthDay and gDay begin with dashes that stand for the missing fields, so gMonthDay
  // prints "--05-01" while gYearMonth prints "2024-05".
  switch (v.type) {
    case Datatype::GMonth:
    case Datatype::GMonthDay:
      out += "--";
      break;
    case Datatype::GDay:
      out += "---";
      break;
    default:
      break;
  }
  if (v.has_year()) append_year(out, v.year);
  if (v.has_month()) {
    if (v.has_year()) out.push_back('-');
    append_two_digits(out, v.month);
  }
  if (v.has_day()) {
    if (v.has_month()) out.push_back('-');
    append_two_digits(out, v.day);
  }
  if (v.has_time()) {
    // Only dateTime puts T before the time; xsd:time starts with the hour.
    if (v.has_day()) out.push_back('T');
    append_time(out, v);
  }
  append_timezone(out, v.timezone);
  return out;
}

std::partial_ordering compare(const DateTime& a, const DateTime& b) {
  // Different date/time types have no order here, and the Value overload of compare turns that
  // case into none before calling this.
  if (a.type != b.type) return std::partial_ordering::unordered;
  if (a.timezone == b.timezone) {
    // The same offset on both sides: the fields alone decide, without the calendar arithmetic.
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.attoseconds) <=>
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.attoseconds);
  }
  // This is reached only when both sides have timezones and the two differ, so each side is moved
  // to UTC by its own offset.
  if (a.timezone.has_value() == b.timezone.has_value()) {
    return order_of(timeline(a, a.timezone.value_or(0)), timeline(b, b.timezone.value_or(0)));
  }
  // One side has no timezone: it is some unknown instant within ±14 hours of its local reading.
  bool a_zoned = a.timezone.has_value();
  const DateTime& zoned = a_zoned ? a : b;
  const DateTime& local = a_zoned ? b : a;
  TimelinePoint fixed = timeline(zoned, *zoned.timezone);
  // Reading the local value at +14:00 gives its earliest possible instant, and reading it at
  // -14:00 gives its latest.
  auto earliest = order_of(fixed, timeline(local, kWidestOffset));
  auto latest = order_of(fixed, timeline(local, -kWidestOffset));
  // Only a zoned value before both ends or after both ends decides the order; anything inside the
  // range stays unordered. For example, 2000-01-01T12:00:00Z against local 2000-01-02T12:00:00,
  // whose range runs from 2000-01-01T22:00Z to 2000-01-03T02:00Z, is less.
  if (earliest != latest || earliest == std::partial_ordering::equivalent) {
    return std::partial_ordering::unordered;
  }
  if (a_zoned) return earliest;
  // The orders above put the zoned value first, so when that value is b they are reversed for a.
  return earliest < 0 ? std::partial_ordering::greater : std::partial_ordering::less;
}

}  // namespace rdf::xsd
