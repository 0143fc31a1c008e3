/*
 * Walks a Python re pattern one code point at a time and writes the engine's equivalent into out_,
 * which opens with an inline-flag group for the starting flags. main_character sends each
 * character to a handler. Each group opener pushes the current flags onto flag_stack_ and
 * close_group pops them, so flags scoped to a group revert at its ")" and an unclosed group is
 * caught at the end. at_start_ decides whether a global inline-flag group is still allowed, and
 * after_anchor_ refuses a quantifier with nothing to repeat. Any refusal stops translation with
 * the position reached and a message.
 */
#include "engine/pattern/translator.hpp"

#include "engine/pattern/character_kinds.hpp"
#include "engine/pattern/unicode_data.hpp"
#include "engine/pattern/utf8_text.hpp"
#include "rdf/try.hpp"

namespace engine::regex {

namespace {

// The six ASCII whitespace characters that verbose mode drops outside classes.
bool is_verbose_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}

bool is_quantifier(char32_t c) {
  return c == U'*' || c == U'+' || c == U'?';
}

std::string utf8(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

// The first character must be an underscore or an identifier start, and the rest identifier
// characters; an empty name is refused.
bool is_group_name(std::u32string_view name) {
  if (name.empty()) return false;
  if (name[0] != U'_' && !is_identifier_start(name[0])) return false;
  for (char32_t c : name.substr(1)) {
    if (!is_identifier_continue(c)) return false;
  }
  return true;
}

// Empty text is refused, so "(?()" is not read as a number.
bool is_ascii_number(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::expected<Translation, TranslationError> Translator::translate(std::u32string_view pattern,
                                                                   Flags flags) {
  Translator translator(pattern, flags);
  VB_TRY(translator.run());
  return Translation{std::move(translator.out_), std::move(translator.groups_)};
}

Translator::Step Translator::run() {
  // The starting flags are stated outright, e.g. ignore_case alone gives "(?i-ms)", so no engine
  // default leaks in.
  out_ = "(?" + flags_.backend() + ")";
  while (!at_end()) {
    VB_TRY(main_character(next()));
  }
  // A non-empty stack means some "(" never met its ")".
  if (!flag_stack_.empty()) return fail("unterminated group");
  return {};
}

Translator::Step Translator::main_character(char32_t c) {
  // Only the main loop skips this whitespace; a class's members are read by character_class, which
  // does not.
  if (flags_.verbose && is_verbose_space(c)) return {};
  if (flags_.verbose && c == U'#') {
    skip_comment_line();
    return {};
  }
  switch (c) {
    case U'$':
      return dollar();
    case U'(':
      return group();
    case U')':
      return close_group();
    case U'[':
      return character_class();
    case U'{':
      return brace();
    case U'\\': {
      at_start_ = false;
      const auto following = peek();
      // An escape anchor forbids a following quantifier; at the end of the pattern peek gives
      // nothing, and escape then refuses the trailing backslash.
      after_anchor_ =
          following == U'A' || following == U'b' || following == U'B' || following == U'Z';
      return escape();
    }
    default:
      return ordinary(c);
  }
}

void Translator::skip_comment_line() {
  // The comment ends at a line feed, which is consumed, or at the end of the pattern.
  while (!at_end() && next() != U'\n') {
  }
}

Translator::Step Translator::ordinary(char32_t c) {
  at_start_ = false;
  // For example "^*" or "\b+" is refused here.
  if (after_anchor_ && is_quantifier(c)) return fail("nothing to repeat");
  after_anchor_ = c == U'^' || c == U'$';
  // Under ignore_case, ASCII letters and alphabetic characters from U+00AA go through explicit
  // folding; digits and punctuation are copied as they are.
  if (flags_.ignore_case && (is_ascii_letter(c) || (c >= 0xAA && is_alphabetic(c)))) {
    literal(c);
  } else {
    append_utf8(out_, c);
  }
  return {};
}

Translator::Step Translator::dollar() {
  // In multi-line mode "$" goes to the engine unchanged, still marking an anchor.
  if (flags_.multi_line) return ordinary(U'$');
  // Python's "$" also matches before a final line feed, and only there.
  out_ += "(?=\\n?\\z)";
  at_start_ = false;
  // So "$*" is refused like "^*".
  after_anchor_ = true;
  return {};
}

Translator::Step Translator::close_group() {
  after_anchor_ = false;
  if (flag_stack_.empty()) return fail("unmatched ')'");
  // Restores the flags from before the group, so in "(?i:a)b" the b is case-sensitive again.
  flags_ = flag_stack_.back();
  flag_stack_.pop_back();
  out_ += ')';
  return {};
}

Translator::Step Translator::brace() {
  at_start_ = false;
  // Looks past the "{" for digits, an optional comma and more digits, without consuming anything.
  std::size_t end = position_;
  while (end < chars_.size() && is_ascii_digit(chars_[end])) ++end;
  if (end < chars_.size() && chars_[end] == U',') {
    ++end;
    while (end < chars_.size() && is_ascii_digit(chars_[end])) ++end;
  }
  // A "}" must follow, with at least one character before it, so "{}" and "{a}" are literal text.
  const bool quantifier = end < chars_.size() && chars_[end] == U'}' && end > position_;
  if (!quantifier) {
    out_ += "\\{";
    after_anchor_ = false;
    return {};
  }
  if (after_anchor_) return fail("nothing to repeat");
  // The engine reads "{,n}" as literal text, so the omitted minimum is written out.
  out_ += chars_[position_] == U',' ? "{0" : "{";
  return {};
}

Translator::Step Translator::group() {
  // A comment group writes nothing, pushes no flags and leaves at_start_ untouched, so "(?#c)(?i)"
  // is still a leading flag group.
  if (starts_with(U"?#")) return comment_group();
  // "(?" followed by a flag letter or "-" is an inline-flag group; the "?" is skipped here.
  if (peek() == U'?' && peek(1) && std::u32string_view(U"aiLmsux-").contains(*peek(1))) {
    ++position_;
    return inline_flags();
  }
  at_start_ = false;
  after_anchor_ = false;
  // Pushed for every real group and popped by its ")".
  flag_stack_.push_back(flags_);
  if (starts_with(U"?P<")) return named_group();
  if (starts_with(U"?P=")) return named_back_reference();
  if (starts_with(U"?(")) return conditional();
  if (peek() != U'?') {
    // A quantifier right after "(" is refused as Python refuses it; the engine would otherwise
    // read "(*" as one of its control verbs.
    after_anchor_ = true;
    // Capturing groups are numbered in the order of their "(", named ones included.
    ++groups_.count;
    out_ += '(';
    return {};
  }
  // Only "(" is written; the opener's characters stay unread and the main loop copies them, since
  // none is a letter.
  for (std::u32string_view opener : {U"?:", U"?=", U"?!", U"?<=", U"?<!", U"?>"}) {
    if (starts_with(opener)) {
      out_ += '(';
      return {};
    }
  }
  return fail("unknown group extension");
}

Translator::Step Translator::comment_group() {
  // Skips "?#". A backslash hides the next character, so "\)" does not end the comment.
  position_ += 2;
  while (true) {
    if (at_end()) return fail("unterminated comment");
    const char32_t c = next();
    if (c == U')') return {};
    if (c == U'\\' && !at_end()) ++position_;
  }
}

// before is what a scoped group restores; "(?i-s:" writes "(?i-ms:" from after.
Translator::Step Translator::inline_flags() {
  const Flags before = flags_;
  Flags after = flags_;
  std::u32string enabled;
  std::optional<char32_t> ascii_or_unicode;
  bool dash = false;
  bool disabled_any = false;
  while (true) {
    if (at_end()) return fail("invalid inline flags");
    const char32_t c = next();
    if (c == U'i' || c == U'm' || c == U's' || c == U'x') {
      bool& flag = c == U'i'   ? after.ignore_case
                   : c == U'm' ? after.multi_line
                   : c == U's' ? after.dot_all
                               : after.verbose;
      // A letter both enabled and disabled, as in "(?i-i:", is refused.
      if (dash && enabled.contains(c)) return fail("flag is both enabled and disabled");
      flag = !dash;
      if (dash) {
        disabled_any = true;
      } else {
        enabled += c;
      }
    } else if (c == U'a' || c == U'u') {
      // a and u may not be disabled, and may not appear together.
      if (dash) return fail("invalid inline flags");
      if (ascii_or_unicode && *ascii_or_unicode != c) {
        return fail("ASCII and Unicode flags are incompatible");
      }
      ascii_or_unicode = c;
      after.ascii = c == U'a';
    } else if (c == U'-') {
      if (dash) return fail("invalid inline flags");
      dash = true;
    } else if (c == U':') {
      // "(?-:" is refused.
      if (dash && !disabled_any) return fail("missing disabled flags");
      at_start_ = false;
      after_anchor_ = false;
      flag_stack_.push_back(before);
      flags_ = after;
      out_ += "(?" + flags_.backend() + ":";
      return {};
    } else if (c == U')') {
      // A global flag group must come before anything else and may not disable; at_start_ stays
      // set afterwards, so "(?i)(?m)" is accepted.
      if (dash || !at_start_) return fail("invalid inline flags");
      if (ascii_or_unicode) {
        // ascii_letter_ remembers earlier global groups, so "(?a)(?u)" is refused.
        if (ascii_letter_ && *ascii_letter_ != *ascii_or_unicode) {
          return fail("ASCII and Unicode flags are incompatible");
        }
        ascii_letter_ = ascii_or_unicode;
      }
      // Global flags replace flags_ for the rest of the pattern and are not pushed.
      flags_ = after;
      out_ += "(?" + flags_.backend() + ")";
      return {};
    } else {
      return fail("invalid inline flags");
    }
  }
}

// Reads a group header's name up to its closing character, which is consumed.
std::expected<std::string, TranslationError> Translator::group_header_name(char32_t terminator) {
  // On success position_ lies just past the terminator.
  const std::size_t start = position_;
  while (!at_end() && chars_[position_] != terminator) ++position_;
  if (at_end()) return fail("unterminated group header");
  const std::u32string_view name = chars_.substr(start, position_ - start);
  ++position_;
  return utf8(name);
}

Translator::Step Translator::named_group() {
  position_ += 3;
  const std::size_t start = position_;
  auto name = VB_TRY(group_header_name(U'>'));
  // Validated on the code points between the "<" and the ">"; a repeated name is refused.
  if (!is_group_name(chars_.substr(start, position_ - 1 - start)) || group_names_.contains(name)) {
    return fail("invalid or duplicate group name");
  }
  // Python names may be any identifier of any length, which the engine's names are not, so the
  // group goes to the engine unnamed and the name is resolved here.
  const std::size_t number = ++groups_.count;
  group_names_.emplace(name, number);
  groups_.named.push_back({name, number});
  out_ += '(';
  return {};
}

Translator::Step Translator::named_back_reference() {
  position_ += 3;
  auto name = VB_TRY(group_header_name(U')'));
  // group pushed flags for this "(", but the reference ends with its own ")", so no close_group
  // will pop them.
  flag_stack_.pop_back();
  if (auto found = group_names_.find(name); found != group_names_.end()) {
    back_reference(found->second);
  } else {
    // The engine has no named groups at all, so it refuses this reference with its own message.
    out_ += "(?P=" + name + ")";
  }
  return {};
}

Translator::Step Translator::conditional() {
  position_ += 2;
  auto name = VB_TRY(group_header_name(U')'));
  // The conditional's body and ")" follow in the main loop, whose close_group pops the flags group
  // pushed.
  if (auto found = group_names_.find(name); found != group_names_.end()) {
    // By number, so that names such as R or DEFINE keep their Python meaning.
    out_ += "(?(" + std::to_string(found->second) + ")";
    return {};
  }
  // Unknown names pass only as group numbers, as in "(?(1)a|b)".
  if (!is_ascii_number(name)) return fail("unknown conditional group name");
  out_ += "(?(" + name + ")";
  return {};
}

std::optional<char32_t> Translator::peek(std::size_t ahead) const {
  // Past the end gives nothing, which compares unequal to any character.
  if (position_ + ahead >= chars_.size()) return std::nullopt;
  return chars_[position_ + ahead];
}

bool Translator::starts_with(std::u32string_view text) const {
  return chars_.substr(position_).starts_with(text);
}

// position_ already counts the offending character.
std::unexpected<TranslationError> Translator::fail(std::string detail) const {
  return std::unexpected(TranslationError{position_, std::move(detail)});
}

}  // namespace engine::regex
