// The translator's handling of single characters: escapes, character classes and the explicit
// case folding that stands in for the engine's own.
#include "engine/pattern/case_folding.hpp"
#include "engine/pattern/character_kinds.hpp"
#include "engine/pattern/translator.hpp"
#include "engine/pattern/unicode_data.hpp"
#include "engine/pattern/utf8_text.hpp"
#include "rdf/try.hpp"

namespace engine::regex {

namespace {

constexpr std::u32string_view kClassEscapes = U"dDsSwW";

bool holds_octal_digit(std::optional<char32_t> c) {
  return c && is_octal_digit(*c);
}

bool holds_ascii_digit(std::optional<char32_t> c) {
  return c && is_ascii_digit(*c);
}

bool is_class_escape(std::optional<char32_t> c) {
  return c && kClassEscapes.contains(*c);
}

std::optional<unsigned> hex_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return c - U'0';
  if (c >= U'a' && c <= U'f') return c - U'a' + 10;
  if (c >= U'A' && c <= U'F') return c - U'A' + 10;
  return std::nullopt;
}

// Python's \s: the White_Space property and the four information separators.
CodePointSet python_space() {
  CodePointSet set = white_space();
  set.add_range(0x1C, 0x1F);
  return set;
}

const CodePointSet& ascii_space() {
  static const CodePointSet set = CodePointSet::of_ranges({{U'\t', U'\r'}, {U' ', U' '}});
  return set;
}

const CodePointSet& ascii_word() {
  static const CodePointSet set =
      CodePointSet::of_ranges({{U'0', U'9'}, {U'A', U'Z'}, {U'_', U'_'}, {U'a', U'z'}});
  return set;
}

const CodePointSet& unicode_word() {
  static const CodePointSet set = [] {
    CodePointSet word = letters_and_numbers();
    word.add(U'_');
    return word;
  }();
  return set;
}

const CodePointSet& unicode_space() {
  static const CodePointSet set = python_space();
  return set;
}

void add_ascii_case_partners(CodePointSet& set) {
  for (char32_t lower = U'a'; lower <= U'z'; ++lower) {
    const char32_t upper = lower - U'a' + U'A';
    if (set.contains(lower) || set.contains(upper)) {
      set.add(lower);
      set.add(upper);
    }
  }
}

// Python treats the dotted and dotless I of Turkish as case partners of both ASCII i letters,
// which simple case folding alone does not.
void add_turkish_i(CodePointSet& set) {
  constexpr char32_t kIs[] = {U'I', U'i', U'\u0130', U'\u0131'};
  for (char32_t c : kIs) {
    if (!set.contains(c)) continue;
    for (char32_t partner : kIs) set.add(partner);
    return;
  }
}

// The class text for a set: the engine's own \p{...} for every Unicode category the set holds
// whole, and ranges for the rest. Spelled out as ranges, the letters alone would make a handful of
// classes overrun the engine's limit on the size of a compiled pattern.
std::string class_text(const CodePointSet& set, bool negated) {
  struct Category {
    std::string_view name;
    const CodePointSet& members;
  };
  const Category categories[] = {{"\\p{L}", letters()},
                                 {"\\p{N}", numbers()},
                                 {"\\p{Nd}", decimal_digits()},
                                 {"\\p{Nl}", letter_numbers()},
                                 {"\\p{No}", other_numbers()}};
  std::string text = negated ? "[^" : "[";
  CodePointSet rest = set;
  for (const Category& category : categories) {
    if (!rest.includes(category.members)) continue;
    text += category.name;
    rest = rest.minus(category.members);
  }
  text += rest.class_body();
  text += ']';
  return text;
}

// The shorter of the class of the set and the negated class of its complement.
std::string shortest_class(const CodePointSet& set) {
  std::string plain = class_text(set, false);
  const CodePointSet complement = set.complement();
  if (complement.empty()) return plain;
  std::string negated = class_text(complement, true);
  return negated.size() < plain.size() ? negated : plain;
}

}  // namespace

Translator::Step Translator::escape() {
  if (at_end()) return fail("trailing backslash");
  const char32_t c = next();
  switch (c) {
    case U'A':
      out_ += "\\A";
      return {};
    case U'Z':
      out_ += "\\z";
      return {};
    case U'b':
      word_boundary(false);
      return {};
    case U'B':
      word_boundary(true);
      return {};
    // The engine's \v is a class of vertical space, not the one character.
    case U'v':
      out_ += "\\x{b}";
      return {};
    case U'a':
    case U'f':
    case U'n':
    case U'r':
    case U't':
      out_ += '\\';
      append_utf8(out_, c);
      return {};
    default:
      break;
  }
  if (is_class_escape(c)) {
    out_ += class_escape_text(c);
    return {};
  }
  if (is_ascii_digit(c)) return digit_escape(c);
  auto character = VB_TRY(character_escape(c));
  literal(character);
  return {};
}

// "\0" is always octal; "\1" to "\7" with two more octal digits are octal; anything else is a
// back-reference of one or two digits.
Translator::Step Translator::digit_escape(char32_t first) {
  if (first != U'0') {
    const bool three_octal =
        is_octal_digit(first) && holds_octal_digit(peek()) && holds_octal_digit(peek(1));
    if (!three_octal) {
      std::size_t number = first - U'0';
      if (holds_ascii_digit(peek())) number = number * 10 + (next() - U'0');
      back_reference(number);
      return {};
    }
  }
  auto character = VB_TRY(octal(first));
  literal(character);
  return {};
}

void Translator::back_reference(std::size_t number) {
  // Braces keep a following digit out of the number; the engine's "\k<n>" wants a name.
  out_ += "\\g{" + std::to_string(number) + "}";
}

std::expected<char32_t, TranslationError> Translator::octal(char32_t first) {
  unsigned value = first - U'0';
  for (int more = 0; more < 2 && holds_octal_digit(peek()); ++more)
    value = value * 8 + (next() - U'0');
  if (value > 0377) return fail("octal escape is outside 0o377");
  return static_cast<char32_t>(value);
}

std::expected<char32_t, TranslationError> Translator::character_escape(char32_t letter) {
  if (auto control = control_escape(letter)) return *control;
  switch (letter) {
    case U'N':
      return named_character();
    case U'x':
      return hexadecimal(2);
    case U'u':
      return hexadecimal(4);
    case U'U':
      return hexadecimal(8);
    default:
      break;
  }
  if (is_ascii_letter(letter)) return fail("unknown escape");
  return letter;
}

std::expected<char32_t, TranslationError> Translator::named_character() {
  if (at_end() || next() != U'{') return fail("missing Unicode character name");
  std::string name;
  while (!at_end() && chars_[position_] != U'}') append_utf8(name, next());
  if (at_end()) return fail("unterminated Unicode character name");
  ++position_;
  auto c = character_named(name);
  if (!c) return fail("unknown Unicode character name");
  return *c;
}

std::expected<char32_t, TranslationError> Translator::hexadecimal(int digits) {
  std::uint64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    if (at_end()) return fail("incomplete hexadecimal escape");
    auto digit = hex_value(next());
    if (!digit) return fail("incomplete hexadecimal escape");
    value = value * 16 + *digit;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return fail("invalid Unicode scalar value");
  }
  return static_cast<char32_t>(value);
}

void Translator::word_boundary(bool negated) {
  const std::string w = word_class();
  if (negated) {
    // Python's \B never matches in the empty text.
    out_ += "(?!\\A\\z)(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
  } else {
    out_ += "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  }
}

std::string Translator::word_class() const {
  return case_insensitive_safe(flags_.ascii ? "[a-zA-Z0-9_]" : "[\\p{L}\\p{N}_]");
}

CodePointSet Translator::class_escape_set(char32_t letter) const {
  const char32_t lower = letter | 0x20;
  CodePointSet set;
  if (lower == U'd') {
    set = flags_.ascii ? CodePointSet::of_ranges({{U'0', U'9'}}) : decimal_digits();
  } else if (lower == U's') {
    set = flags_.ascii ? ascii_space() : unicode_space();
  } else {
    set = flags_.ascii ? ascii_word() : unicode_word();
  }
  return letter == lower ? set : set.complement();
}

// Outside a class the engine's own Unicode properties serve for \d and \w (they are the same
// sets); \s is written out because the engine's space class differs from Python's.
std::string Translator::class_escape_text(char32_t letter) const {
  const char32_t lower = letter | 0x20;
  std::string body;
  if (lower == U'd') {
    body = flags_.ascii ? "0-9" : "\\p{Nd}";
  } else if (lower == U'w') {
    body = flags_.ascii ? "a-zA-Z0-9_" : "\\p{L}\\p{N}_";
  } else {
    body = (flags_.ascii ? ascii_space() : unicode_space()).class_body();
  }
  return case_insensitive_safe((letter == lower ? "[" : "[^") + body + "]");
}

std::string Translator::case_insensitive_safe(std::string cls) const {
  // Under the engine's own case-insensitivity an explicit set would widen again.
  return flags_.ignore_case ? "(?-i:" + cls + ")" : cls;
}

// Where the engine's own case-insensitivity matches exactly the folded set, the bare character
// says the same in far less room; the explicit set stays for the ASCII flag and the Turkish i.
void Translator::literal(char32_t c) {
  const CodePointSet single = CodePointSet::of(c);
  if (flags_.ignore_case && folded(single) == simple_case_orbit(c)) {
    out_ += single.class_body();
    return;
  }
  fold_class(single, false);
}

CodePointSet Translator::folded(CodePointSet set) const {
  if (!flags_.ignore_case) return set;
  if (flags_.ascii) {
    add_ascii_case_partners(set);
    return set;
  }
  set = close_under_simple_case_folding(set);
  add_turkish_i(set);
  return set;
}

void Translator::fold_class(CodePointSet set, bool negated) {
  set = folded(std::move(set));
  if (negated) set = set.complement();
  if (set.empty()) {
    out_ += case_insensitive_safe("[^\\x{0}-\\x{10ffff}]");
  } else if (set.ranges().size() == 1 && set.ranges()[0].first == set.ranges()[0].last) {
    out_ += case_insensitive_safe(set.class_body());
  } else {
    out_ += case_insensitive_safe(shortest_class(set));
  }
}

Translator::Step Translator::character_class() {
  at_start_ = false;
  after_anchor_ = false;
  const bool negated = peek() == U'^';
  if (negated) ++position_;
  CodePointSet members;
  std::optional<std::string> bad_range;
  bool first = true;
  // Set when the last character read was a "-" that was not the class's first member.
  bool after_dash = false;
  while (true) {
    if (at_end()) return fail("unterminated character class");
    const std::size_t item_start = position_;
    const char32_t c = next();
    if (c == U']' && !first) break;
    ClassItem item = c;
    if (c == U'\\') {
      if (after_dash && is_class_escape(peek())) return fail("character class cannot end a range");
      auto escaped = VB_TRY(class_escape());
      item = std::move(escaped);
    }
    after_dash = c == U'-' && !first;
    first = false;
    if (peek() != U'-' || peek(1) == U']') {
      if (const auto* single = std::get_if<char32_t>(&item)) {
        members.add(*single);
      } else {
        members.add_set(std::get<CodePointSet>(item));
      }
      continue;
    }
    ++position_;
    if (std::holds_alternative<CodePointSet>(item)) {
      return fail("character class cannot start a range");
    }
    if (at_end()) return fail("unterminated character class");
    const char32_t end_char = next();
    char32_t last = end_char;
    if (end_char == U'\\') {
      if (is_class_escape(peek())) return fail("character class cannot end a range");
      auto escaped = VB_TRY(class_escape());
      last = std::get<char32_t>(escaped);
    }
    after_dash = end_char == U'-';
    const char32_t range_first = std::get<char32_t>(item);
    if (last >= range_first) {
      members.add_range(range_first, last);
    } else if (!bad_range) {
      std::string text;
      for (char32_t r : chars_.substr(item_start, position_ - item_start)) append_utf8(text, r);
      bad_range = "bad character range " + text;
    }
  }
  if (bad_range) return fail(*bad_range);
  fold_class(std::move(members), negated);
  return {};
}

std::expected<Translator::ClassItem, TranslationError> Translator::class_escape() {
  if (at_end()) return fail("trailing backslash");
  const char32_t c = next();
  if (c == U'A' || c == U'Z' || c == U'B') return fail("unknown escape");
  if (c == U'b') return ClassItem(U'\b');
  if (is_class_escape(c)) return ClassItem(class_escape_set(c));
  if (c == U'8' || c == U'9') return fail("invalid octal escape");
  auto character = VB_TRY(is_octal_digit(c) ? octal(c) : character_escape(c));
  return ClassItem(character);
}

}  // namespace engine::regex
