/*
 * Parses the duration lexical forms into raw Fields, totals them with overflow checks into a month
 * count and an attosecond count, and writes the canonical form back from those two counts.
 * Ordering tries equal-part shortcuts first. Otherwise it adds each duration to four reference
 * months on the proleptic calendar and needs all four results to agree.
 */
#include "rdf/xsd/duration.hpp"

#include <charconv>

#include <limits>
#include "rdf/xsd/date_time.hpp"
#include "rdf/xsd/second_fraction.hpp"

namespace rdf::xsd {
namespace {

// The items as read, before totalling; the bit masks record presence, so "P0D" counts as having a
// day item even though its value is zero.
struct Fields {
  std::int64_t years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
  std::uint64_t attoseconds = 0;
  unsigned date_items = 0;  // bit 0 years, bit 1 months, bit 2 days
  unsigned time_items = 0;  // bit 0 hours, bit 1 minutes, bit 2 seconds
};

// One "digits designator" item; returns false on a malformed number.
bool read_number(std::string_view& text, std::int64_t& value) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + n, value);
  if (ec != std::errc()) return false;
  text.remove_prefix(n);
  return true;
}

// No dot is accepted and leaves attos untouched, while a dot without digits ("PT1.S") fails.
bool read_fraction(std::string_view& text, std::uint64_t& attos) {
  if (text.empty() || text[0] != '.') return true;
  text.remove_prefix(1);
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return false;
  attos = attoseconds_of(text.substr(0, n));
  text.remove_prefix(n);
  return true;
}

// Reads the designated items in their fixed order; each may appear once. Every item found sets
// its designator's bit in found.
bool read_items(std::string_view& text, std::string_view designators,
                std::initializer_list<std::int64_t*> slots, std::uint64_t* fraction,
                unsigned& found) {
  auto slot = slots.begin();
  for (std::size_t i = 0; i < designators.size(); ++i, ++slot) {
    char designator = designators[i];
    if (text.empty() || text[0] < '0' || text[0] > '9') return true;
    std::string_view probe = text;
    std::int64_t value = 0;
    if (!read_number(probe, value)) return false;
    std::uint64_t attos = 0;
    // Only the seconds item of the time part takes a fraction. "PT1.5H" reads 1.5 at every
    // position and never finds its designator there, so the text stays unread and read_fields
    // fails.
    bool seconds_item = designator == 'S' && fraction;
    if (seconds_item && !read_fraction(probe, attos)) return false;
    // A number followed by another designator is left for a later slot, e.g. "P3D" skips Y and M
    // with the same text. Out-of-order "P1D2Y" stops after D with "2Y" left, which read_fields
    // rejects.
    if (probe.empty() || probe[0] != designator) continue;
    **slot = value;
    if (seconds_item) *fraction = attos;
    text = probe.substr(1);
    found |= 1u << i;
  }
  return true;
}

// "P", "PT" and "P1YT" all fail, through the empty-time check or the final check that some item
// was found.
bool read_fields(std::string_view text, Fields& f, bool& negative) {
  negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text[0] != 'P') return false;
  text.remove_prefix(1);
  if (!read_items(text, "YMD", {&f.years, &f.months, &f.days}, nullptr, f.date_items)) {
    return false;
  }
  if (!text.empty() && text[0] == 'T') {
    text.remove_prefix(1);
    if (!read_items(text, "HMS", {&f.hours, &f.minutes, &f.seconds}, &f.attoseconds,
                    f.time_items) ||
        f.time_items == 0) {
      return false;
    }
  }
  return text.empty() && (f.date_items | f.time_items) != 0;
}

// Every field is non-negative, so the sign is applied once at the end. Whole seconds fit int64,
// and times 10^18 they stay under the int128 limit.
bool total(const Fields& f, bool negative, Duration& out) {
  std::int64_t months;
  if (__builtin_mul_overflow(f.years, 12, &months) ||
      __builtin_add_overflow(months, f.months, &months)) {
    return false;
  }
  std::int64_t seconds = 0;
  std::int64_t part;
  for (auto [count, unit] :
       {std::pair{f.days, 86400}, {f.hours, 3600}, {f.minutes, 60}, {f.seconds, 1}}) {
    if (__builtin_mul_overflow(count, unit, &part) ||
        __builtin_add_overflow(seconds, part, &seconds)) {
      return false;
    }
  }
  __int128 attos = static_cast<__int128>(seconds) * kAttosPerSecond + f.attoseconds;
  out.months = negative ? -months : months;
  out.set_attoseconds(negative ? -attos : attos);
  return true;
}

void append_item(std::string& out, __int128 count, char designator) {
  if (count == 0) return;
  out += std::to_string(static_cast<std::uint64_t>(count));
  out.push_back(designator);
}

// The first days of the months XML Schema uses to order durations.
constexpr std::pair<int, int> kReferenceMonths[] = {{1696, 9}, {1697, 2}, {1903, 3}, {1903, 7}};

// The reference instant, the first of the given month at midnight UTC, plus the duration, as
// attoseconds on the time line. Whole months land on a first of a month, so no day is clamped.
__int128 shifted(int year, int month, const Duration& d) {
  __int128 months = static_cast<__int128>(year) * 12 + (month - 1) + d.months;
  // Floor division for negative month counts, e.g. -1 gives year -1 and month 12. For 1696-09 plus
  // five months, 20365 months gives 1697-02.
  __int128 shifted_year = months >= 0 ? months / 12 : (months - 11) / 12;
  int shifted_month = static_cast<int>(months - shifted_year * 12) + 1;
  __int128 seconds = days_from_civil(shifted_year, shifted_month, 1) * 86400;
  return seconds * kAttosPerSecond + d.attoseconds();
}

}  // namespace

// "P1M" fails as a dayTimeDuration, and "P1D" or any T item fails as a yearMonthDuration.
std::optional<Duration> parse_duration(Datatype type, std::string_view text) {
  Fields fields;
  bool negative = false;
  if (!read_fields(text, fields, negative)) return std::nullopt;
  bool has_year_month = (fields.date_items & 0b011) != 0;
  bool has_day_time = (fields.date_items & 0b100) != 0 || fields.time_items != 0;
  if (type == Datatype::DayTimeDuration && has_year_month) return std::nullopt;
  if (type == Datatype::YearMonthDuration && has_day_time) return std::nullopt;
  Duration value;
  value.type = type;
  if (!total(fields, negative, value)) return std::nullopt;
  return value;
}

std::string canonical(const Duration& v) {
  __int128 signed_attos = v.attoseconds();
  bool negative = v.months < 0 || signed_attos < 0;
  // The two parts never have opposite signs, so either one decides the sign. The magnitude is
  // taken in 128 bits so that the most negative month count is negated correctly.
  unsigned __int128 months = v.months < 0 ? -static_cast<__int128>(v.months) : v.months;
  __int128 attos = signed_attos < 0 ? -signed_attos : signed_attos;
  std::string out = negative ? "-P" : "P";
  if (months == 0 && attos == 0) {
    out += v.type == Datatype::YearMonthDuration ? "0M" : "T0S";
    return out;
  }
  append_item(out, months / 12, 'Y');
  append_item(out, months % 12, 'M');
  __int128 seconds = attos / kAttosPerSecond;
  auto fraction = static_cast<std::uint64_t>(attos % kAttosPerSecond);
  // Example 90061 s: 1 day, then 3661 s gives 1H and 1M, then 1 s, giving "P1DT1H1M1S".
  append_item(out, seconds / 86400, 'D');
  seconds %= 86400;
  // No remaining seconds means no 'T' at all, e.g. "P1D".
  if (seconds == 0 && fraction == 0) return out;
  out.push_back('T');
  append_item(out, seconds / 3600, 'H');
  append_item(out, seconds % 3600 / 60, 'M');
  seconds %= 60;
  // A zero seconds item is omitted, e.g. 3600 s gives "PT1H".
  if (seconds == 0 && fraction == 0) return out;
  out += std::to_string(static_cast<std::uint64_t>(seconds));
  append_fraction(out, fraction);
  out.push_back('S');
  return out;
}

std::partial_ordering compare(const Duration& a, const Duration& b) {
  // With one part equal, the other part orders the two totally, without the reference instants.
  if (a.months == b.months) return a.attoseconds() <=> b.attoseconds();
  if (a.attoseconds() == b.attoseconds()) return a.months <=> b.months;
  std::partial_ordering result = std::partial_ordering::equivalent;
  bool first = true;
  // P1M against P30D: from 1696-09-01 both reach the same instant, from 1697-02-01 the month is
  // only 28 days, so the orders differ and the result is unordered.
  for (auto [year, month] : kReferenceMonths) {
    auto order = shifted(year, month, a) <=> shifted(year, month, b);
    if (!first && order != result) return std::partial_ordering::unordered;
    result = order;
    first = false;
  }
  // Equal durations have equal parts; P2Y and P1Y365D only land on the same instants.
  if (result == 0) return std::partial_ordering::unordered;
  return result;
}

}  // namespace rdf::xsd
