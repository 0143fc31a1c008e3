/*
 * Converts XSD values between datatypes by XPath casting rules, choosing a route by family. A
 * value bound for a string type is rendered by to_string and reparsed by cast_string. A string
 * source passes the target's whitespace facet and then parse. Numbers and booleans convert among
 * each other through integer_of, to_decimal, binary_of and to_boolean, while date/time and
 * duration values are rebuilt only within their own family. Each helper returns none rather than a
 * value the target cannot hold.
 */
#include "rdf/xsd/cast.hpp"

#include <cmath>

#include "rdf/xsd/floating.hpp"
#include "rdf/xsd/lexical.hpp"

namespace rdf::xsd {
namespace {

constexpr std::string_view kXmlSpace = " \t\r\n";

std::string_view trim_xml_space(std::string_view text) {
  std::size_t start = text.find_first_not_of(kXmlSpace);
  // Empty or all-space text trims to an empty view; once a non-space exists, find_last_not_of
  // cannot fail.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kXmlSpace) - start + 1);
}

// Tabs and line breaks become spaces (the "replace" whitespace facet).
std::string replace_xml_space(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return result;
}

// Runs of whitespace become one space, none at either end (the "collapse" whitespace facet).
// Most texts need no change beyond the trim and are passed through without a copy.
std::optional<Value> parse_collapsed(Datatype target, std::string_view text) {
  std::string_view trimmed = trim_xml_space(text);
  // Trimmed text with no tab, CR or LF and no two spaces in a row is already collapsed.
  if (trimmed.find_first_of("\t\r\n") == std::string_view::npos &&
      trimmed.find("  ") == std::string_view::npos) {
    return parse(target, trimmed);
  }
  std::string collapsed;
  bool in_space = false;
  // The trimmed text starts and ends with a non-space, so each run emits one space between words
  // and none at the ends: "a \t\n b" becomes "a b".
  for (char c : trimmed) {
    bool space = kXmlSpace.find(c) != std::string_view::npos;
    if (!space) collapsed.push_back(c);
    if (space && !in_space) collapsed.push_back(' ');
    in_space = space;
  }
  return parse(target, collapsed);
}

std::optional<Integer> integer_of(const ValueData& v) {
  if (const auto* i = std::get_if<Integer>(&v)) return *i;
  if (const auto* d = std::get_if<Decimal>(&v)) return d->truncated();
  if (const auto* b = std::get_if<bool>(&v)) return Integer(*b ? 1 : 0);
  double x = 0;
  if (const auto* f = std::get_if<float>(&v)) x = *f;
  if (const auto* d = std::get_if<double>(&v)) x = *d;
  // NaN and infinity have no integer, so casting them to an integer type fails; finite values lose
  // their fraction, 2.9 giving 2.
  if (!std::isfinite(x)) return std::nullopt;
  return Integer::from_double_truncated(x);
}

std::optional<Value> to_integer_type(const Value& value, Datatype target) {
  auto integer = integer_of(value.data);
  // The range check is what makes derived types refuse values: 300 cast to xsd:byte gives none.
  if (!integer || !in_value_range(target, *integer)) return std::nullopt;
  return Value{target, std::move(*integer)};
}

std::optional<Value> to_decimal(const Value& value) {
  const ValueData& v = value.data;
  if (const auto* i = std::get_if<Integer>(&v)) return Value{Datatype::Decimal, Decimal(*i)};
  if (const auto* d = std::get_if<Decimal>(&v)) return Value{Datatype::Decimal, *d};
  if (const auto* b = std::get_if<bool>(&v)) return Value{Datatype::Decimal, Decimal(*b ? 1 : 0)};
  if (const auto* f = std::get_if<float>(&v)) {
    if (!std::isfinite(*f)) return std::nullopt;
    return Value{Datatype::Decimal, Decimal::from_float(*f)};
  }
  // Double is the only numeric or boolean alternative left at this point.
  double d = std::get<double>(v);
  if (!std::isfinite(d)) return std::nullopt;
  return Value{Datatype::Decimal, Decimal::from_double(d)};
}

template <typename T>
T binary_of(const ValueData& v) {
  if (const auto* i = std::get_if<Integer>(&v)) {
    // A float is taken from the integer through Decimal, not through to_double, which would round
    // once to double and then again to float.
    if constexpr (std::is_same_v<T, float>) return Decimal(*i).to_float();
    return i->to_double();
  }
  if (const auto* d = std::get_if<Decimal>(&v)) {
    if constexpr (std::is_same_v<T, float>) return d->to_float();
    return d->to_double();
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? T(1) : T(0);
  if (const auto* f = std::get_if<float>(&v)) return static_cast<T>(*f);
  return static_cast<T>(std::get<double>(v));
}

std::optional<Value> to_boolean(const Value& value) {
  const ValueData& v = value.data;
  bool result = false;
  if (const auto* b = std::get_if<bool>(&v)) {
    result = *b;
  } else if (const auto* i = std::get_if<Integer>(&v)) {
    result = !i->is_zero();
  } else if (const auto* d = std::get_if<Decimal>(&v)) {
    result = d->sign() != 0;
  } else if (const auto* f = std::get_if<float>(&v)) {
    // NaN casts to false, like zero; every other float, infinities included, is true.
    result = *f != 0 && !std::isnan(*f);
  } else {
    double x = std::get<double>(v);
    result = x != 0 && !std::isnan(x);
  }
  return Value{Datatype::Boolean, result};
}

// Which fields a date/time cast may keep: the source must have every field the target has.
bool date_time_cast_allowed(Datatype source, Datatype target) {
  // Time casts only to itself, dateTime to every type of the family, and date to all but time; a
  // g* type casts only to itself.
  if (source == target) return true;
  if (source == Datatype::DateTime) return true;
  return source == Datatype::Date && target != Datatype::Time;
}

std::optional<Value> to_date_time_type(const DateTime& source, Datatype target) {
  // dateTimeStamp values are stored as dateTime fields and differ only in needing a timezone, so
  // the check uses the stored type while the result keeps the target datatype.
  Datatype type = target == Datatype::DateTimeStamp ? Datatype::DateTime : target;
  if (!date_time_cast_allowed(source.type, type)) return std::nullopt;
  if (target == Datatype::DateTimeStamp && !source.timezone) return std::nullopt;
  // The result starts empty and copies only the fields its type has, so casting dateTime to
  // gYearMonth drops the day and the time.
  DateTime result;
  result.type = type;
  result.timezone = source.timezone;
  if (result.has_year()) result.year = source.year;
  if (result.has_month()) result.month = source.month;
  if (result.has_day()) result.day = source.day;
  if (result.has_time()) {
    result.hour = source.hour;
    result.minute = source.minute;
    result.second = source.second;
    result.attoseconds = source.attoseconds;
  }
  return Value{target, result};
}

std::optional<Value> to_duration_type(const Duration& source, Datatype target) {
  Duration result = source;
  result.type = target;
  // Each subtype keeps only its own part: P1Y2M3D becomes P3D as dayTimeDuration and P1Y2M as
  // yearMonthDuration.
  if (target == Datatype::DayTimeDuration) result.months = 0;
  if (target == Datatype::YearMonthDuration) result.set_attoseconds(0);
  return Value{target, result};
}

bool is_boolean_or_numeric(const Value& v) {
  return v.is_numeric() || std::holds_alternative<bool>(v.data);
}

}  // namespace

std::string to_string(const Value& value) {
  if (const auto* d = std::get_if<Decimal>(&value.data)) return d->to_plain_string();
  if (const auto* f = std::get_if<float>(&value.data)) return float_to_string(*f);
  if (const auto* d = std::get_if<double>(&value.data)) return double_to_string(*d);
  // Every other value, integers and booleans among them, uses its canonical form.
  return canonical(value);
}

std::optional<Value> cast_string(std::string_view text, Datatype target) {
  if (target == Datatype::String) return parse(target, text);
  if (target == Datatype::NormalizedString) return parse(target, replace_xml_space(text));
  return parse_collapsed(target, text);
}

std::optional<Value> cast(const Value& value, Datatype target) {
  // The string-target test comes first, so any value reaches a string type through its text.
  if (is_string(target)) return cast_string(to_string(value), target);
  if (is_string(value.datatype)) return cast_string(std::get<std::string>(value.data), target);
  if (is_boolean_or_numeric(value)) {
    if (is_integer(target)) return to_integer_type(value, target);
    if (target == Datatype::Decimal) return to_decimal(value);
    if (target == Datatype::Float) return Value{target, binary_of<float>(value.data)};
    if (target == Datatype::Double) return Value{target, binary_of<double>(value.data)};
    if (target == Datatype::Boolean) return to_boolean(value);
    return std::nullopt;
  }
  if (const auto* dt = std::get_if<DateTime>(&value.data)) {
    if (!is_date_time(target)) return std::nullopt;
    return to_date_time_type(*dt, target);
  }
  if (const auto* d = std::get_if<Duration>(&value.data)) {
    if (!is_duration(target)) return std::nullopt;
    return to_duration_type(*d, target);
  }
  // A value outside every family above, such as hexBinary, casts to a non-string type only when
  // that type is its own.
  if (value.datatype == target) return value;
  return std::nullopt;
}

}  // namespace rdf::xsd
