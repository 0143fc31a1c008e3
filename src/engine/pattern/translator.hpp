#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/pattern/capture_groups.hpp"
#include "engine/pattern/code_point_set.hpp"
#include "engine/pattern/flags.hpp"

namespace engine::regex {

// A refusal of the translator: the number of pattern characters consumed, the offending one
// included, and what was wrong.
struct TranslationError {
  std::size_t position;
  std::string detail;
};

struct Translation {
  std::string text;  // the pattern in the engine's syntax
  CaptureGroups groups;
};

// Rewrites a Python `re` pattern into the engine's syntax so that the engine matches as Python
// does: case-insensitivity, \d, \s, \w, \b and the anchors are spelled out explicitly, groups are
// numbered here, and anything not understood is refused rather than passed to the engine.
class Translator {
 public:
  static std::expected<Translation, TranslationError> translate(std::u32string_view pattern,
                                                                Flags flags);

 private:
  using Step = std::expected<void, TranslationError>;
  // One class member as read: a single character, or the set of a class escape such as \d.
  using ClassItem = std::variant<char32_t, CodePointSet>;

  Translator(std::u32string_view pattern, Flags flags) : chars_(pattern), flags_(flags) {}

  Step run();
  Step main_character(char32_t c);
  Step ordinary(char32_t c);
  Step dollar();
  Step close_group();
  Step brace();
  void skip_comment_line();

  Step group();
  Step comment_group();
  Step inline_flags();
  Step named_group();
  Step named_back_reference();
  Step conditional();
  std::expected<std::string, TranslationError> group_header_name(char32_t terminator);

  Step character_class();
  Step escape();
  std::expected<ClassItem, TranslationError> class_escape();
  std::expected<char32_t, TranslationError> character_escape(char32_t letter);
  std::expected<char32_t, TranslationError> named_character();
  std::expected<char32_t, TranslationError> hexadecimal(int digits);
  std::expected<char32_t, TranslationError> octal(char32_t first);
  Step digit_escape(char32_t first);
  void back_reference(std::size_t number);
  void word_boundary(bool negated);

  CodePointSet class_escape_set(char32_t letter) const;
  std::string class_escape_text(char32_t letter) const;
  std::string word_class() const;
  CodePointSet folded(CodePointSet set) const;
  void fold_class(CodePointSet set, bool negated);
  void literal(char32_t c);
  std::string case_insensitive_safe(std::string cls) const;

  bool at_end() const { return position_ >= chars_.size(); }
  std::optional<char32_t> peek(std::size_t ahead = 0) const;
  char32_t next() { return chars_[position_++]; }
  bool starts_with(std::u32string_view text) const;
  std::unexpected<TranslationError> fail(std::string detail) const;

  std::u32string_view chars_;
  std::size_t position_ = 0;
  Flags flags_;
  std::vector<Flags> flag_stack_;
  std::map<std::string, std::size_t, std::less<>> group_names_;
  CaptureGroups groups_;
  std::optional<char32_t> ascii_letter_;
  bool at_start_ = true;
  bool after_anchor_ = false;
  std::string out_;
};

}  // namespace engine::regex
