/*
 * Implements NOW and the date/time accessors over xsd:dateTime and xsd:dateTimeStamp literals.
 * call_date_function checks the argument count, then either serves NOW, fixed once per run in the
 * FunctionContext, or parses its one argument and has accessor pick the part by operator. Seconds
 * come back as a decimal with 18 fractional digits built from the whole second and the
 * attoseconds, TIMEZONE as a dayTimeDuration, and TZ as the zone text as written.
 */
#include <chrono>

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"
#include "rdf/xsd/date_time.hpp"
#include "rdf/xsd/duration.hpp"

namespace query::functions {

namespace xsd = rdf::xsd;

namespace {

// Ten to the eighteenth, which still fits in a signed 64-bit integer.
constexpr std::int64_t kAttosecondsPerSecond = 1'000'000'000'000'000'000;

// Any other datatype, including xsd:date, gives an empty result, so every accessor errors on it.
std::optional<xsd::DateTime> date_time_argument(rdf::TermView term) {
  const auto datatype = xsd_datatype(term);
  if (datatype != xsd::Datatype::DateTime && datatype != xsd::Datatype::DateTimeStamp) {
    return std::nullopt;
  }
  return xsd::parse_date_time(*datatype, term.value);
}

rdf::Term seconds_term(const xsd::DateTime& value) {
  // Computed in xsd::Integer, since 59 seconds times 10^18 would not fit in 64 bits; for example
  // second 5 with 250000000000000000 attoseconds gives 5250000000000000000, which at scale 18 is
  // 5.25.
  const xsd::Integer attoseconds =
      xsd::Integer(value.second) * xsd::Integer(kAttosecondsPerSecond) +
      xsd::Integer(static_cast<std::int64_t>(value.attoseconds));
  return plain_decimal_term(xsd::Decimal::from_parts(attoseconds, 18));
}

Result timezone_duration(const xsd::DateTime& value) {
  // Without a timezone TIMEZONE is an error, whereas TZ gives an empty string.
  if (!value.timezone) return std::nullopt;
  xsd::Duration duration;
  duration.type = xsd::Datatype::DayTimeDuration;
  // The timezone is taken as minutes: -300 becomes -300 × 60 seconds, which is five hours behind.
  // The product is formed in 128 bits because 300 × 60 × 10^18 exceeds 64 bits.
  duration.set_attoseconds(static_cast<__int128>(*value.timezone) * 60 * kAttosecondsPerSecond);
  return value_term({xsd::Datatype::DayTimeDuration, duration});
}

// The timezone as written: "Z", an offset such as "-05:00", or empty without one.
rdf::Term timezone_text(std::string_view lexical, const xsd::DateTime& value) {
  if (!value.timezone) return rdf::Term::literal("");
  if (lexical.ends_with('Z')) return rdf::Term::literal("Z");
  // The last six characters are the offset, for example "-05:00" from "2020-01-01T00:00:00-05:00".
  return rdf::Term::literal(std::string(lexical.substr(lexical.size() - 6)));
}

// UTC wall-clock time truncated to microseconds, with a zero timezone.
rdf::Term current_time() {
  const auto now = std::chrono::system_clock::now();
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::microseconds>(now - day)};
  xsd::DateTime value;
  value.type = xsd::Datatype::DateTime;
  value.year = static_cast<int>(date.year());
  value.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
  value.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
  value.hour = static_cast<std::uint8_t>(time.hours().count());
  value.minute = static_cast<std::uint8_t>(time.minutes().count());
  value.second = static_cast<std::uint8_t>(time.seconds().count());
  // Microseconds are scaled by 10^12 to attoseconds.
  value.attoseconds = static_cast<std::uint64_t>(time.subseconds().count()) * 1'000'000'000'000;
  value.timezone = 0;
  return value_term({xsd::Datatype::DateTime, value});
}

Result accessor(Operator op, rdf::TermView arg) {
  const auto value = date_time_argument(arg);
  if (!value) return std::nullopt;
  switch (op) {
    case Operator::Year:
      return value_term({xsd::Datatype::Integer, xsd::Integer(value->year)});
    case Operator::Month:
      return integer_term(value->month);
    case Operator::Day:
      return integer_term(value->day);
    case Operator::Hours:
      return integer_term(value->hour);
    case Operator::Minutes:
      return integer_term(value->minute);
    case Operator::Seconds:
      return seconds_term(*value);
    case Operator::Timezone:
      return timezone_duration(*value);
    default:
      // Any other operator, which is TZ here, gives the zone as written.
      return timezone_text(arg.value, *value);
  }
}

}  // namespace

Result call_date_function(Operator op, Arguments args, FunctionContext& context) {
  if (op == Operator::Now) {
    if (!args.empty()) return std::nullopt;
    // The first NOW fixes the value in the context, so every NOW in one run agrees.
    if (!context.now) context.now = current_time();
    return context.now;
  }
  // Every accessor takes exactly one argument.
  return args.size() == 1 ? accessor(op, args[0]) : std::nullopt;
}

}  // namespace query::functions
