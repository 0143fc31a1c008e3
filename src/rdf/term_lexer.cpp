/*
 * Reads the lexical pieces of Turtle-family documents from a byte cursor over UTF-8 text, and each
 * reader advances pos_ past what it consumed. A reader that may meet escapes returns a view into
 * the document until its first backslash. At that point it copies the text read so far into the
 * caller's scratch string and appends everything after it there, so a token without escapes is
 * never copied. Every failure goes through fail, which keeps only the first error and returns
 * false so callers can pass it straight up. The name-character predicates at the end are shared
 * with the Turtle parser.
 */
#include "rdf/term_lexer.hpp"

#include "rdf/ascii.hpp"
#include "rdf/concat.hpp"
#include "rdf/parse_location.hpp"

#include <cstring>

namespace rdf {

namespace {

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Names the character at pos for "expected ..., found ..." messages: the end of input, an
// undecodable byte, a line break, a printable character quoted with its own bytes, or else the
// code point as U+XXXX, so a tab or a space gives "U+0009" or "U+0020".
std::string describe_char(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return "the end of the input";
  auto decoded = decode_utf8(text, pos);
  if (!decoded) return "an invalid UTF-8 byte";
  char32_t c = decoded->code_point;
  if (c == '\n' || c == '\r') return "a line break";
  // All decoded->length bytes are quoted, so a multibyte character shows whole rather than as its
  // first byte.
  if (c > 0x20 && c != 0x7F) return concat("'", text.substr(pos, decoded->length), "'");
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

bool is_pn_chars_base(char32_t c) {
  // Below 0x80 only ASCII letters qualify; higher code points are checked against the listed
  // ranges.
  if (c < 0x80) return is_ascii_alpha(static_cast<char>(c));
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_pn_chars_u(char32_t c) {
  return c == '_' || is_pn_chars_base(c);
}

bool is_pn_chars(char32_t c) {
  // These additions may follow the first character of a name but not start it: '-', digits, U+00B7
  // and the combining ranges.
  return is_pn_chars_u(c) || c == '-' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

bool TermLexer::fail(std::size_t begin, std::size_t end, std::string_view message) {
  // Only the first error is kept, so the failures that later frames report while unwinding cannot
  // replace the message that located the real cause.
  if (!error_) error_ = located_error(text_, begin, end, message);
  return false;
}

bool TermLexer::fail_unlocated(std::string message) {
  if (!error_) error_ = ParseError{std::move(message)};
  return false;
}

bool TermLexer::fail_expected(std::string_view what) {
  // fail_here reports an empty span at the cursor, which is on the offending character.
  return fail_here("expected " + std::string(what) + ", found " + describe_char(text_, pos_));
}

// Moves over one whole multibyte character so the cursor never stops inside one; a sequence that
// decode_utf8 rejects fails here instead.
bool TermLexer::skip_non_ascii() {
  auto decoded = decode_utf8(text_, pos_);
  if (!decoded) return fail_here("invalid UTF-8");
  pos_ += decoded->length;
  return true;
}

bool TermLexer::skip_comment() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    // The line break is left for the caller, so skip_whitespace consumes it like any other.
    if (c == '\n' || c == '\r') return true;
    // ASCII bytes advance one at a time; other bytes are decoded so that invalid UTF-8 inside a
    // comment is still reported.
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos_;
    } else if (!skip_non_ascii()) {
      return false;
    }
  }
  return true;
}

bool TermLexer::skip_whitespace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos_;
    } else if (c == '#') {
      // '#' always starts a comment here, so callers skip whitespace only between tokens, never
      // inside an IRI or a string where '#' is content.
      if (!skip_comment()) return false;
    } else {
      break;
    }
  }
  return true;
}

bool TermLexer::read_uchar(std::string& out) {
  std::size_t start = pos_;
  // The cursor is on the backslash: 'u' takes four hex digits and 'U' takes eight; any other
  // letter is an invalid escape.
  std::size_t digits = peek(1) == 'u' ? 4 : peek(1) == 'U' ? 8 : 0;
  if (digits == 0) return fail(start, start + 2, "invalid escape sequence");
  char32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    int h = hex_value(peek(2 + i));
    // pos_ has not moved yet, so the error span runs from the backslash through the first bad
    // digit.
    if (h < 0) return fail(start, pos_ + 2 + i + 1, "invalid hexadecimal digit in escape");
    value = value * 16 + static_cast<char32_t>(h);
  }
  pos_ += 2 + digits;
  // Values above U+10FFFF and surrogate halves have no UTF-8 form, so they are refused; the error
  // span covers the whole escape.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return fail(start, pos_, "escape sequence is not a Unicode scalar value");
  }
  append_utf8(out, value);
  return true;
}

bool TermLexer::read_iriref(std::string& scratch, std::string_view& out) {
  // start keeps the position of '<' for error spans, while pos_ moves to the first byte of the
  // IRI.
  std::size_t start = pos_++;
  // Most IRIs hold no escape and end on their line: find the '>' and check the span at once.
  if (const void* close = std::memchr(text_.data() + pos_, '>', text_.size() - pos_)) {
    std::size_t length = static_cast<const char*>(close) - (text_.data() + pos_);
    const char* body = text_.data() + pos_;
    // If the span up to the first '>' holds no backslash or line break, it becomes the result as a
    // view. Otherwise the loop below rereads from the first IRI byte, either to decode the escapes
    // or to report the line break.
    if (!std::memchr(body, '\\', length) && !std::memchr(body, '\n', length) &&
        !std::memchr(body, '\r', length)) {
      out = text_.substr(pos_, length);
      pos_ += length + 1;
      return true;
    }
  }
  bool escaped = false;
  while (true) {
    if (pos_ >= text_.size()) return fail(start, pos_, "unterminated IRI");
    char c = text_[pos_];
    if (c == '>') break;
    if (c == '\n' || c == '\r') return fail(start, pos_, "line break in an IRI");
    if (c == '\\') {
      // On the first escape, the bytes before it are copied into scratch, and from then on every
      // byte is appended there too.
      if (!escaped) scratch.assign(text_.substr(start + 1, pos_ - start - 1));
      escaped = true;
      if (!read_uchar(scratch)) return false;
      // read_uchar has already moved pos_ past the escape, so the loop continues without
      // advancing.
      continue;
    }
    // IRI bytes are copied one by one without decoding; multibyte characters pass through
    // unchanged.
    if (escaped) scratch += c;
    ++pos_;
  }
  // A result in scratch lives only until the caller reuses that buffer for another token.
  out = escaped ? std::string_view(scratch) : text_.substr(start + 1, pos_ - start - 1);
  ++pos_;
  return true;
}

bool TermLexer::read_string_escape(std::string& out) {
  // The cursor is on the backslash; each single-letter escape consumes two bytes.
  char c = peek(1);
  char plain = 0;
  switch (c) {
    case 't':
      plain = '\t';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 'f':
      plain = '\f';
      break;
    case '"':
      plain = '"';
      break;
    case '\'':
      plain = '\'';
      break;
    case '\\':
      plain = '\\';
      break;
    case 'u':
    case 'U':
      return read_uchar(out);
    default:
      return fail(pos_, pos_ + 2, "invalid escape sequence");
  }
  out += plain;
  pos_ += 2;
  return true;
}

bool TermLexer::read_string(bool allow_long, std::string& scratch, std::string_view& out) {
  char quote = text_[pos_];
  // The long form needs three equal quotes; with allow_long false, '""' reads as an empty short
  // string.
  bool long_form = allow_long && peek(1) == quote && peek(2) == quote;
  std::size_t delimiter = long_form ? 3 : 1;
  std::size_t start = pos_;
  pos_ += delimiter;
  std::size_t body = pos_;
  bool escaped = false;
  while (true) {
    if (pos_ >= text_.size()) return fail(start, pos_, "unterminated string");
    char c = text_[pos_];
    // In the long form, the quote character alone is body text and only three in a row close the
    // string, so """a""b""" reads as a""b.
    if (c == quote && (!long_form || (peek(1) == quote && peek(2) == quote))) break;
    // Short strings must end on their line; long strings may hold raw line breaks.
    if (!long_form && (c == '\n' || c == '\r')) return fail(start, pos_, "line break in a string");
    if (c == '\\') {
      // Same switch to scratch as read_iriref: the unescaped body so far is copied once, at the
      // first backslash.
      if (!escaped) scratch.assign(text_.substr(body, pos_ - body));
      escaped = true;
      if (!read_string_escape(scratch)) return false;
      continue;
    }
    // A non-ASCII character is checked as UTF-8 and, once the string is in scratch, copied whole.
    std::size_t from = pos_;
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos_;
    } else if (!skip_non_ascii()) {
      return false;
    }
    if (escaped) scratch.append(text_.substr(from, pos_ - from));
  }
  out = escaped ? std::string_view(scratch) : text_.substr(body, pos_ - body);
  // Skips the closing delimiter, which has the same length as the opening one.
  pos_ += delimiter;
  return true;
}

bool TermLexer::read_blank_label(std::string_view& out) {
  std::size_t start = pos_;
  pos_ += 2;
  auto first = code_point();
  // The first character may be '_', a name-start character or an ASCII digit; the digit test reads
  // the raw byte because digits are ASCII.
  if (!first || !(is_pn_chars_u(first->code_point) || is_ascii_digit(peek()))) {
    return fail_expected("a blank node label");
  }
  pos_ += first->length;
  std::size_t end = pos_;  // a label may not end with '.'
  while (auto next = code_point()) {
    char32_t c = next->code_point;
    if (!(is_pn_chars(c) || c == '.')) break;
    pos_ += next->length;
    // end tracks the last character that is not a dot, so trailing dots are handed back. In
    // "_:b1." the label is "b1", and the cursor stops on the '.' that ends the statement.
    if (c != '.') end = pos_;
  }
  pos_ = end;
  out = text_.substr(start + 2, end - start - 2);
  return true;
}

bool TermLexer::read_langtag(std::string_view& out) {
  // Skips '@'; the primary tag is one or more ASCII letters, so "@en-GB" gives "en-GB".
  std::size_t start = ++pos_;
  while (is_ascii_alpha(peek())) ++pos_;
  if (pos_ == start) return fail_expected("a language tag");
  // Each '-' must be followed by letters or digits; in "en-" the empty subtag fails.
  while (peek() == '-') {
    std::size_t part = ++pos_;
    while (is_ascii_alpha(peek()) || is_ascii_digit(peek())) ++pos_;
    if (pos_ == part) return fail_expected("a language subtag");
  }
  out = text_.substr(start, pos_ - start);
  return true;
}

}  // namespace rdf
