/*
 * Checks lexical forms and integer value ranges for XSD datatypes. is_valid sends each datatype
 * family to its parser (Integer::parse with a range check, the date/time, duration, decimal and
 * floating parsers) or to the small checkers here, and any datatype none of them covers passes
 * unchecked.
 */
#include "rdf/xsd/lexical.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

#include "rdf/xsd/date_time.hpp"
#include "rdf/xsd/decimal.hpp"
#include "rdf/xsd/duration.hpp"
#include "rdf/xsd/floating.hpp"

namespace rdf::xsd {
namespace {

// U8_NEXT and U8_PREV give a negative value for ill-formed UTF-8, which is therefore never counted
// as white space.
bool is_white_space(UChar32 c) {
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

UChar32 first_code_point(std::string_view text) {
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  return c;
}

UChar32 last_code_point(std::string_view text) {
  auto i = static_cast<std::int32_t>(text.size());
  UChar32 c;
  U8_PREV(text.data(), 0, i, c);
  return c;
}

// 2^64 - 1 does not fit int64, so it is held as a big Integer, parsed once on first use.
const Integer& unsigned_long_max() {
  static const Integer kMax = *Integer::parse("18446744073709551615");
  return kMax;
}

// Big values lie outside every int64 range, so they fail at once.
bool between(const Integer& v, std::int64_t low, std::int64_t high) {
  return v.fits_int64() && v.int64() >= low && v.int64() <= high;
}

}  // namespace

bool in_value_range(Datatype type, const Integer& v) {
  switch (type) {
    case Datatype::Integer:
      return true;
    case Datatype::Long:
      return v.fits_int64();
    case Datatype::Int:
      return between(v, std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max());
    case Datatype::Short:
      return between(v, -32768, 32767);
    case Datatype::Byte:
      return between(v, -128, 127);
    case Datatype::UnsignedLong:
      // The sign test keeps negative values out; the comparison then bounds the rest at 2^64 - 1.
      return v.sign() >= 0 && v <= unsigned_long_max();
    case Datatype::UnsignedInt:
      return between(v, 0, std::numeric_limits<std::uint32_t>::max());
    case Datatype::UnsignedShort:
      return between(v, 0, 65535);
    case Datatype::UnsignedByte:
      return between(v, 0, 255);
    case Datatype::PositiveInteger:
      return v.sign() > 0;
    case Datatype::NonNegativeInteger:
      return v.sign() >= 0;
    case Datatype::NegativeInteger:
      return v.sign() < 0;
    case Datatype::NonPositiveInteger:
      return v.sign() <= 0;
    // Datatypes outside the integer family have no integer range here.
    default:
      return false;
  }
}

std::optional<bool> parse_boolean(std::string_view text) {
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

bool is_hex_binary(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

bool is_normalized_string(std::string_view text) {
  return text.find_first_of("\r\n\t") == std::string_view::npos;
}

bool is_token(std::string_view text) {
  // Tabs, line breaks and double spaces rule the text out before any decoding.
  if (!is_normalized_string(text) || text.find("  ") != std::string_view::npos) return false;
  if (text.empty()) return true;
  // Only the first and last code points are tested, so other Unicode white space inside, such as
  // U+2003, is allowed.
  return !is_white_space(first_code_point(text)) && !is_white_space(last_code_point(text));
}

// Integer texts must parse and lie in range, so "128" is rejected for xsd:byte.
bool is_valid(Datatype type, std::string_view text) {
  if (is_integer(type)) {
    auto value = Integer::parse(text);
    return value && in_value_range(type, *value);
  }
  if (is_date_time(type)) {
    return parse_date_time(type, text).has_value();
  }
  if (is_duration(type)) return parse_duration(type, text).has_value();
  switch (type) {
    case Datatype::Decimal:
      return Decimal::parse(text).has_value();
    case Datatype::Float:
      return parse_float(text).has_value();
    case Datatype::Double:
      return parse_double(text).has_value();
    case Datatype::Boolean:
      return parse_boolean(text).has_value();
    case Datatype::HexBinary:
      return is_hex_binary(text);
    case Datatype::NormalizedString:
      return is_normalized_string(text);
    case Datatype::Token:
      return is_token(text);
    default:
      return true;
  }
}

}  // namespace rdf::xsd
