/*
 * Parses and checks the literals of SHACL integer parameters and compares counts against them.
 * integer picks a group from the parameter name. reading_of then decides, from the literal's
 * datatype, whether its lexical form is read as digits, read as a boolean, or refused, and
 * negatives are rejected outside the qualified group. read_text accepts any Unicode decimal digits
 * by mapping each one to its ASCII value before exact parsing. The resulting IntegerParameter
 * keeps the original literal for messages alongside its exact value.
 */
#include "engine/constraints/integer_parameter.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/constraints/decimal_digit.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::constraints {

namespace {

enum class Group { Count, Length, Qualified };
enum class Reading { Refused, Text, Boolean };

// Any name other than the two length names and the two qualified names falls into Count, the
// strictest group, and that includes minCount and maxCount.
Group group_of(std::string_view local_name) {
  if (local_name == "minLength" || local_name == "maxLength") return Group::Length;
  if (local_name == "qualifiedMinCount" || local_name == "qualifiedMaxCount") {
    return Group::Qualified;
  }
  return Group::Count;
}

constexpr std::array<std::string_view, 9> kLengthTypes{
    "int",           "long",         "short",           "unsignedInt",       "unsignedLong",
    "unsignedShort", "unsignedByte", "positiveInteger", "nonNegativeInteger"};
constexpr std::array<std::string_view, 3> kQualifiedOnlyTypes{"byte", "negativeInteger",
                                                              "nonPositiveInteger"};

bool among(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The groups widen step by step: xsd:integer is read for all of them, Length adds kLengthTypes,
// and Qualified also adds kQualifiedOnlyTypes and xsd:boolean. For example, xsd:short is read for
// minLength and qualifiedMinCount but refused for minCount. Any datatype outside the XSD namespace
// is refused.
Reading reading_of(std::string_view datatype, Group group) {
  if (!datatype.starts_with(rdf::vocab::kXsd)) return Reading::Refused;
  const std::string_view name = datatype.substr(rdf::vocab::kXsd.size());
  if (name == "integer") return Reading::Text;
  if (group == Group::Count) return Reading::Refused;
  if (among(name, kLengthTypes)) return Reading::Text;
  if (group == Group::Length) return Reading::Refused;
  if (among(name, kQualifiedOnlyTypes)) return Reading::Text;
  if (name == "boolean") return Reading::Boolean;
  return Reading::Refused;
}

// Both lexical spellings of each xsd:boolean value are accepted, giving 1 or 0; anything else is
// refused.
std::optional<rdf::xsd::Integer> read_boolean(std::string_view lexical) {
  if (lexical == "true" || lexical == "1") return rdf::xsd::Integer(1);
  if (lexical == "false" || lexical == "0") return rdf::xsd::Integer(0);
  return std::nullopt;
}

// Code points of the text; a malformed UTF-8 sequence becomes a negative value, which no rule
// below accepts.
std::vector<UChar32> code_points(std::string_view text) {
  std::vector<UChar32> points;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT always advances i past one sequence, so the loop ends, and each decoded sequence
    // yields exactly one entry.
    U8_NEXT(bytes, i, length, c);
    points.push_back(c);
  }
  return points;
}

bool is_white_space(UChar32 c) {
  // Negative values from malformed input are filtered out before the ICU call.
  return c >= 0 && u_isUWhiteSpace(c);
}

std::optional<int> digit_of(UChar32 c) {
  if (c < 0) return std::nullopt;
  return decimal_digit(static_cast<char32_t>(c));
}

// A base-10 integer: surrounding white space, an optional sign, Unicode decimal digits with
// single underscores between digits.
std::optional<rdf::xsd::Integer> read_text(std::string_view lexical) {
  const std::vector<UChar32> points = code_points(lexical);
  std::size_t begin = 0, end = points.size();
  while (begin < end && is_white_space(points[begin])) ++begin;
  while (end > begin && is_white_space(points[end - 1])) --end;
  bool negative = false;
  if (begin < end && (points[begin] == U'+' || points[begin] == U'-')) {
    negative = points[begin] == U'-';
    ++begin;
  }
  // Empty text, white space only, or a lone sign all end here.
  if (begin == end) return std::nullopt;
  std::string digits;
  for (std::size_t i = begin; i < end; ++i) {
    if (points[i] == U'_') {
      // An underscore needs a digit on each side within the trimmed span: " +1_000 " yields 1000,
      // while "1__0", "_1" and "1_" are refused.
      const bool between_digits =
          i > begin && i + 1 < end && digit_of(points[i - 1]) && digit_of(points[i + 1]);
      if (!between_digits) return std::nullopt;
      continue;
    }
    const std::optional<int> digit = digit_of(points[i]);
    if (!digit) return std::nullopt;
    // Each digit is rewritten in ASCII, so Integer::parse only ever sees 0 to 9, and non-ASCII
    // decimal digits parse to the same value as their ASCII spelling.
    digits += static_cast<char>('0' + *digit);
  }
  // The sign is put back in front; "-0" is passed on as written.
  if (negative) digits.insert(digits.begin(), '-');
  return rdf::xsd::Integer::parse(digits);
}

}  // namespace

bool IntegerParameter::allows(std::uint64_t count, bool is_min) const {
  // Counts up to the int64 maximum convert directly. A larger count such as 2^63 goes through its
  // decimal text, so the comparison stays exact.
  const bool fits = count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const rdf::xsd::Integer exact_count = fits ? rdf::xsd::Integer(static_cast<std::int64_t>(count))
                                             : *rdf::xsd::Integer::parse(std::to_string(count));
  return is_min ? exact_count >= value : exact_count <= value;
}

std::string IntegerParameter::text() const {
  // A boolean literal was read as 1 or 0, so any nonzero value shows as True.
  if (literal.datatype() == rdf::vocab::kXsdBoolean) return value.sign() != 0 ? "True" : "False";
  return value.to_string();
}

Result<IntegerParameter> integer(rdf::Term term, std::string_view local_name) {
  auto refuse = [&] {
    return fail(Error::invalid("Invalid integer parameter sh:" + std::string(local_name) + ": " +
                               rdf::to_ntriples(term)));
  };
  if (!term.is_literal()) return refuse();
  const Group group = group_of(local_name);
  const Reading reading = reading_of(term.view().effective_datatype(), group);
  if (reading == Reading::Refused) return refuse();
  std::optional<rdf::xsd::Integer> value =
      reading == Reading::Boolean ? read_boolean(term.value()) : read_text(term.value());
  // Only qualified counts may be negative. A failed read and a negative count or length give the
  // same error, which quotes the literal.
  if (!value || (value->sign() < 0 && group != Group::Qualified)) return refuse();
  return IntegerParameter{std::move(term), std::move(*value)};
}

}  // namespace engine::constraints
