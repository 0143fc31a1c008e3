/*
 * Turns a REPLACE replacement string into a list of parts, each either literal text or a reference
 * to a capture group. The public replacement function first rewrites every "$" as a backslash, so
 * "$1" and "\1" read alike, then hands that copy to a parser used once. The parser walks the text
 * a single time and gathers plain characters into a pending literal. Each backslash goes to
 * escape, which either adds to that literal or, for a group reference, flushes it and appends a
 * group part. Group numbers are checked against the pattern's group count, and names against its
 * named groups.
 */
#include "engine/sparql_regex/replacement.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/pattern/character_kinds.hpp"
#include "engine/pattern/utf8_text.hpp"
#include "rdf/try.hpp"

namespace engine::sparql_regex {

namespace {

bool is_octal(char c) {
  return regex::is_octal_digit(static_cast<unsigned char>(c));
}
bool is_digit(char c) {
  return regex::is_ascii_digit(static_cast<unsigned char>(c));
}

class ReplacementParser {
 public:
  ReplacementParser(std::string text, const regex::CaptureGroups& groups)
      : text_(std::move(text)), groups_(groups) {}

  Result<std::vector<Replacement>> parse() {
    // Each backslash also consumes the characters after it inside escape, so position_ can advance
    // by more than one per turn.
    while (position_ < text_.size()) {
      const char c = text_[position_++];
      if (c != '\\') {
        literal_ += c;
        continue;
      }
      VB_TRY(escape());
    }
    // Neighbouring plain characters end up in one literal part, and an empty literal part is never
    // added.
    flush_literal();
    return std::move(parts_);
  }

 private:
  Result<void> escape() {
    if (position_ == text_.size()) return failure("trailing backslash");
    const char c = text_[position_++];
    if (c == 'g') return named_reference();
    // "\0" starts an octal escape of up to two more digits: "\012" gives 1*8+2 = 10, which is
    // appended as UTF-8. It never means group 0.
    if (c == '0') {
      append_code(octal_value(0, 2));
      return {};
    }
    if (is_digit(c)) return digit_reference(c);
    if (c == '\\' || c == 'b') {
      literal_ += c == 'b' ? '\b' : '\\';
      return {};
    }
    if (auto control = regex::control_escape(static_cast<unsigned char>(c))) {
      literal_ += static_cast<char>(*control);
      return {};
    }
    // An ASCII letter with no meaning here is an error, while any other character keeps its
    // backslash: "\&" stays "\&".
    if (regex::is_ascii_letter(static_cast<unsigned char>(c))) return failure("unknown escape");
    literal_ += '\\';
    literal_ += c;
    return {};
  }

  Result<void> named_reference() {
    if (position_ == text_.size() || text_[position_] != '<') {
      return failure("missing < in group reference");
    }
    const std::size_t close = text_.find('>', ++position_);
    if (close == std::string::npos) return failure("unterminated group reference");
    const std::string_view name = std::string_view(text_).substr(position_, close - position_);
    position_ = close + 1;
    if (name.empty()) return failure("empty group reference");
    // A name made only of digits is a group number, so "\g<2>" means group 2. from_chars fails on
    // numbers past the 64-bit range.
    if (std::all_of(name.begin(), name.end(), is_digit)) {
      std::uint64_t number = 0;
      if (std::from_chars(name.data(), name.data() + name.size(), number).ec != std::errc{}) {
        return failure("group number is too large");
      }
      return group(number);
    }
    for (const regex::NamedGroup& named : groups_.named) {
      if (named.name == name) return group(named.number);
    }
    return failure("unknown group name");
  }

  // "\1" to "\9": a group of one or two digits, or an octal escape of three octal digits.
  Result<void> digit_reference(char first) {
    std::uint64_t number = first - '0';
    if (position_ < text_.size() && is_digit(text_[position_])) {
      const char second = text_[position_++];
      // Three octal digits make one character: "\101" gives 1*8+0 = 8, then 8*8+1 = 65. "\129" is
      // group 12 followed by a literal "9", since 9 is not octal.
      if (is_octal(first) && is_octal(second) && position_ < text_.size() &&
          is_octal(text_[position_])) {
        const unsigned value = octal_value(number * 8 + (second - '0'), 1);
        if (value > 0377) return failure("octal escape exceeds 0o377");
        append_code(value);
        return {};
      }
      number = number * 10 + (second - '0');
    }
    return group(number);
  }

  unsigned octal_value(unsigned value, int more_digits) {
    for (int i = 0; i < more_digits && position_ < text_.size() && is_octal(text_[position_]);
         ++i) {
      value = value * 8 + (text_[position_++] - '0');
    }
    return value;
  }

  void append_code(unsigned value) { regex::append_utf8(literal_, static_cast<char32_t>(value)); }

  Result<void> group(std::uint64_t number) {
    // Group 0, the whole match, is accepted, and any number above the pattern's group count fails.
    if (number > groups_.count) return failure("invalid group reference");
    flush_literal();
    parts_.emplace_back(std::in_place_type<GroupReference>, static_cast<std::size_t>(number));
    return {};
  }

  void flush_literal() {
    if (literal_.empty()) return;
    // Clearing after the move is needed because a moved-from string is left in an unspecified
    // state.
    parts_.emplace_back(std::in_place_type<std::string>, std::move(literal_));
    literal_.clear();
  }

  static std::unexpected<Error> failure(std::string_view detail) {
    return fail(Error::invalid("Invalid SPARQL REPLACE replacement: " + std::string(detail)));
  }

  std::string text_;
  // Borrowed from the caller of replacement, and read only while parse runs.
  const regex::CaptureGroups& groups_;
  std::size_t position_ = 0;
  std::string literal_;
  std::vector<Replacement> parts_;
};

}  // namespace

Result<std::vector<Replacement>> replacement(std::string_view text,
                                             const regex::CaptureGroups& groups) {
  std::string backslashed(text);
  std::replace(backslashed.begin(), backslashed.end(), '$', '\\');
  return ReplacementParser(std::move(backslashed), groups).parse();
}

}  // namespace engine::sparql_regex
