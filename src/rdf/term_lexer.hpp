#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/reader.hpp"
#include "rdf/utf8.hpp"

namespace rdf {

// The token pieces that N-Triples, N-Quads, Turtle, TriG and N3 share: IRI references, quoted
// strings, blank-node labels and language tags, read from a cursor over the UTF-8 text. A read
// returns false after recording the first error, located in the text; later errors are ignored,
// so callers simply unwind. Token texts are views into the document when they need no unescaping,
// and into a caller's scratch buffer otherwise.
class TermLexer {
 public:
  explicit TermLexer(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  bool at_end() const { return pos_ >= text_.size(); }
  // The byte ahead of the cursor, or '\0' past the end.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool looking_at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  void advance(std::size_t n = 1) { pos_ += n; }
  std::optional<DecodedCodePoint> code_point() const {
    return at_end() ? std::nullopt : decode_utf8(text_, pos_);
  }

  bool fail(std::size_t begin, std::size_t end, std::string_view message);
  bool fail_here(std::string_view message) { return fail(pos_, pos_, message); }
  // Fails with a message that names no place (for faults of the whole document).
  bool fail_unlocated(std::string message);
  // Fails at the cursor naming what was expected and what is there.
  bool fail_expected(std::string_view what);
  bool failed() const { return error_.has_value(); }
  ParseError take_error() { return std::move(*error_); }

  // Skips spaces, tabs, line breaks and comments.
  bool skip_whitespace();
  // Skips to the end of a comment line (the cursor is on '#'), leaving the line break.
  bool skip_comment();

  // '<' IRI text with \u and \U escapes decoded '>'. The text is not yet checked as an IRI.
  bool read_iriref(std::string& scratch, std::string_view& out);
  // A string in single or double quotes, with long (triple-quoted) forms when allowed.
  bool read_string(bool allow_long, std::string& scratch, std::string_view& out);
  // "_:" label.
  bool read_blank_label(std::string_view& out);
  // '@' language tag (without the '@').
  bool read_langtag(std::string_view& out);

 private:
  // Decodes a \u or \U escape at the cursor (on the backslash) and appends it.
  bool read_uchar(std::string& out);
  bool read_string_escape(std::string& out);
  bool skip_non_ascii();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<ParseError> error_;
};

// Character classes of the Turtle-family name productions.
bool is_pn_chars_base(char32_t c);
bool is_pn_chars_u(char32_t c);
bool is_pn_chars(char32_t c);

}  // namespace rdf
