/*
 * Implements the string functions of the query language over UTF-8 text. call_string_function
 * checks the operator and the argument count, then hands off to one helper per shape: one string,
 * SUBSTR, CONCAT, or a pair of strings. Each helper reads its inputs through string_argument or
 * numeric_value and returns std::nullopt as the error result when any input is missing or of the
 * wrong kind. Lengths and positions count code points, found by skipping continuation bytes, so
 * the text is assumed to be valid UTF-8. Most string results go through string_like with the
 * argument they came from.
 */
#include <cmath>
#include <cstdint>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"

namespace query::functions {

namespace {

// A continuation byte has the bit pattern 10xxxxxx; every other byte starts a code point.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts the bytes that start a code point, so "né" (three bytes) counts as 2.
std::int64_t code_point_count(std::string_view text) {
  std::int64_t count = 0;
  for (char c : text) count += !is_continuation_byte(c);
  return count;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string change_case(std::string_view text, bool upper) {
  std::string out;
  // Pure ASCII text is mapped byte by byte, which avoids the UTF-16 round trip through ICU.
  if (is_ascii(text)) {
    out.reserve(text.size());
    for (char c : text) {
      out.push_back(upper ? ascii_upper(c) : ascii_lower(c));
    }
    return out;
  }
  // Full Unicode case mapping, the same in every locale ("ß" becomes "SS").
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  if (upper) {
    unicode.toUpper(icu::Locale::getRoot());
  } else {
    unicode.toLower(icu::Locale::getRoot());
  }
  unicode.toUTF8String(out);
  return out;
}

// XPath rounding: halves go up.
double round_half_up(double value) {
  // Adding 0.5 before floor sends halves upward even when negative: 2.5 gives 3 and -2.5 gives -2.
  // NaN stays NaN.
  return std::floor(value + 0.5);
}

// The characters at positions p (from 1) with round(start) <= p < round(start) + round(length);
// NaN bounds select nothing.
std::string_view substring(std::string_view text, double start, std::optional<double> length) {
  // Trace for "héllo" with start 2 and length 3: first is 2 and end is 5, so positions 2, 3 and 4
  // give "éll". A NaN bound makes every comparison false, so nothing is selected. With no length,
  // the end is infinite.
  const double first = round_half_up(start);
  const double end = length ? first + round_half_up(*length) : INFINITY;
  // Both byte offsets start at the end of the text, so a selection that never closes runs to the
  // end of the text.
  std::size_t begin_byte = text.size();
  std::size_t end_byte = text.size();
  double position = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation_byte(text[i])) continue;
    ++position;
    // begin_byte is set only once, at the first position inside the window. With start 0 and
    // length 3, first is 0 and end is 3, so positions 1 and 2 are taken.
    if (begin_byte == text.size() && position >= first && position < end) begin_byte = i;
    if (begin_byte != text.size() && !(position < end)) {
      end_byte = i;
      break;
    }
  }
  // begin_byte still at the end of the text means no position fell in the window.
  if (begin_byte >= end_byte) return {};
  return text.substr(begin_byte, end_byte - begin_byte);
}

Result substr(Arguments args) {
  const auto text = string_argument(args[0]);
  const auto start = numeric_value(args[1]);
  if (!text || !start) return std::nullopt;
  std::optional<double> length;
  // Only a third argument supplies a length; the caller has already limited the count to 2 or 3.
  if (args.size() == 3) {
    const auto count = numeric_value(args[2]);
    if (!count) return std::nullopt;
    length = to_double(*count);
  }
  return string_like(*text, std::string(substring(text->text, to_double(*start), length)));
}

// Every byte outside the ASCII letters, the digits and "-_.~" becomes %HH in uppercase hex. A
// multi-byte character is escaped byte by byte, and a space becomes "%20".
std::string encode_for_uri(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The high nibble is written first, then the low one.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

// The result keeps a language only when every argument has the same one.
Result concat(Arguments args) {
  // With no arguments, the result is an empty string with no language.
  std::string out;
  std::optional<std::string_view> language;
  for (const auto& arg : args) {
    const auto text = string_argument(arg);
    if (!text) return std::nullopt;
    out.append(text->text);
    // The first argument sets the language; any later argument with a different tag replaces it
    // with an empty view.
    if (!language) {
      language = text->language;
    } else if (!same_language_tag(*language, text->language)) {
      language = std::string_view{};
    }
  }
  return string_like(StringArgument{{}, language.value_or(std::string_view{})}, std::move(out));
}

// Two-argument string functions need compatible arguments: the second untagged, or tagged
// like the first.
struct CompatiblePair {
  StringArgument subject;
  std::string_view search;
};

// ("chat"@fr, "c") and ("chat"@fr, "c"@fr) pass, but ("chat"@fr, "c"@en) is an error. The subject
// itself may carry any tag.
std::optional<CompatiblePair> compatible(Arguments args) {
  const auto subject = string_argument(args[0]);
  const auto search = string_argument(args[1]);
  if (!subject || !search) return std::nullopt;
  if (!search->language.empty() && !same_language_tag(subject->language, search->language)) {
    return std::nullopt;
  }
  return CompatiblePair{*subject, search->text};
}

// STRBEFORE and STRAFTER: without a match the result is the empty simple literal.
Result split_at_match(Arguments args, bool before) {
  const auto pair = compatible(args);
  if (!pair) return std::nullopt;
  const auto at = pair->subject.text.find(pair->search);
  // An empty search matches at 0, so STRBEFORE gives an empty string built with string_like from
  // the subject, and STRAFTER gives the whole subject.
  if (at == std::string_view::npos) return rdf::Term::literal("");
  const auto part = before ? pair->subject.text.substr(0, at)
                           : pair->subject.text.substr(at + pair->search.size());
  return string_like(pair->subject, std::string(part));
}

Result test_match(Operator op, Arguments args) {
  const auto pair = compatible(args);
  if (!pair) return std::nullopt;
  const auto text = pair->subject.text;
  switch (op) {
    case Operator::Contains:
      return boolean_term(text.find(pair->search) != std::string_view::npos);
    case Operator::StrStarts:
      return boolean_term(text.starts_with(pair->search));
    // Only StrEnds reaches the default, because the dispatcher sends no other operator here.
    default:
      return boolean_term(text.ends_with(pair->search));
  }
}

Result one_string(Operator op, Arguments args) {
  // This family checks its own arity, unlike the others, which the dispatcher checks.
  if (args.size() != 1) return std::nullopt;
  const auto text = string_argument(args[0]);
  if (!text) return std::nullopt;
  switch (op) {
    case Operator::StrLen:
      return integer_term(code_point_count(text->text));
    case Operator::UCase:
    case Operator::LCase:
      return string_like(*text, change_case(text->text, op == Operator::UCase));
    default:
      // The default is EncodeForUri, whose result is always a simple literal whatever the input's
      // tag.
      return rdf::Term::literal(encode_for_uri(text->text));
  }
}

}  // namespace

Result call_string_function(Operator op, Arguments args) {
  switch (op) {
    case Operator::StrLen:
    case Operator::UCase:
    case Operator::LCase:
    case Operator::EncodeForUri:
      return one_string(op, args);
    case Operator::SubStr:
      return arity(args, 2, 3) ? substr(args) : std::nullopt;
    case Operator::Concat:
      return concat(args);
    case Operator::Contains:
    case Operator::StrStarts:
    case Operator::StrEnds:
      return arity(args, 2, 2) ? test_match(op, args) : std::nullopt;
    case Operator::StrBefore:
    case Operator::StrAfter:
      return arity(args, 2, 2) ? split_at_match(args, op == Operator::StrBefore) : std::nullopt;
    // Operators outside the string family yield the error result.
    default:
      return std::nullopt;
  }
}

}  // namespace query::functions
