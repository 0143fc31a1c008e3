#include "query/lexer.hpp"

#include <cctype>
#include <optional>
#include <string_view>

#include "query/name_characters.hpp"
#include "rdf/utf8.hpp"

namespace query {

namespace {

using chars::decode_at;

// Accepts hex digits in either case, since OR-ing 0x20 lowercases a letter; "1F" gives 31. Nothing
// limits the digit count here; the caller passes 4 or 8.
std::optional<char32_t> parse_hex(std::string_view digits) {
  char32_t value = 0;
  for (char c : digits) {
    if (!chars::is_hex(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// These are the characters a backslash may escape in a local name.
constexpr std::string_view kLocalEscapes = "_~.-!$&'()*+,;=/?#@%";
// These characters, together with anything at or below space, stop an IRIREF attempt.
constexpr std::string_view kIriForbidden = "<>\"{}|^`\\";

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::expected<std::vector<Token>, SyntaxError> run() {
    std::vector<Token> tokens;
    while (true) {
      skip_space_and_comments();
      Token token;
      token.offset = pos_;
      if (pos_ >= text_.size()) {
        token.end = pos_;
        tokens.push_back(std::move(token));
        return tokens;
      }
      if (auto fault = lex_one(token)) return std::unexpected(std::move(*fault));
      token.end = pos_;
      tokens.push_back(std::move(token));
    }
  }

 private:
  using Fault = std::optional<SyntaxError>;

  char peek(std::size_t ahead = 0) const {
    // Reading past the end returns '\0', so lookahead never leaves the text. A real NUL in the
    // text looks the same as the end to these checks.
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  char32_t code_point_at(std::size_t pos) const { return decode_at(text_, pos).value; }
  std::size_t length_at(std::size_t pos) const { return decode_at(text_, pos).length; }
  SyntaxError fault(std::string message) const { return {std::move(message), pos_}; }

  void skip_space_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else {
        return;
      }
    }
  }

  Fault lex_one(Token& token) {
    const char c = peek();
    // When the IRI attempt fails, as in "?a < ?b" where a space follows, '<' falls through to
    // punctuation.
    if (c == '<' && lex_iri(token)) return std::nullopt;
    // A '?' or '$' not followed by a name character, such as a path modifier, also ends up as
    // punctuation.
    if ((c == '?' || c == '$') && chars::is_varname_char(code_point_at(pos_ + 1))) {
      return lex_variable(token);
    }
    if (c == '"' || c == '\'') return lex_string(token);
    if (c == '_' && peek(1) == ':') return lex_blank_node_label(token);
    if (c == '@' && std::isalpha(static_cast<unsigned char>(peek(1)))) return lex_lang_tag(token);
    // A sign joins the number only when a digit or ".digit" follows. So in "1-2" the minus is
    // lexed into the second number.
    if (starts_number(0) || ((c == '+' || c == '-') && starts_number(1))) {
      return lex_number(token);
    }
    if (c == ':' || chars::is_pn_chars_base(code_point_at(pos_))) return lex_word(token);
    return lex_punctuation(token);
  }

  bool starts_number(std::size_t ahead) const {
    const char c = peek(ahead);
    if (c >= '0' && c <= '9') return true;
    return c == '.' && peek(ahead + 1) >= '0' && peek(ahead + 1) <= '9';
  }

  // An IRIREF when the text from '<' forms one; otherwise '<' is an operator.
  bool lex_iri(Token& token) {
    std::size_t end = pos_ + 1;
    // No escapes are decoded here. Reaching the end of the text without '>' also fails.
    while (end < text_.size()) {
      const char c = text_[end];
      if (c == '>') {
        token.kind = TokenKind::Iri;
        token.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        return true;
      }
      if (static_cast<unsigned char>(c) <= 0x20 ||
          kIriForbidden.find(c) != std::string_view::npos) {
        return false;
      }
      ++end;
    }
    return false;
  }

  Fault lex_variable(Token& token) {
    ++pos_;
    token.kind = TokenKind::Variable;
    while (pos_ < text_.size() && chars::is_varname_char(code_point_at(pos_))) {
      pos_ += length_at(pos_);
    }
    // The variable's text leaves out the '?' or '$'.
    token.text = std::string(text_.substr(token.offset + 1, pos_ - token.offset - 1));
    return std::nullopt;
  }

  Fault lex_string(Token& token) {
    const char quote = peek();
    // Only three equal quotes open a long string. "''" is an empty short string, because the third
    // character is not a quote.
    const bool long_form = peek(1) == quote && peek(2) == quote;
    pos_ += long_form ? 3 : 1;
    token.kind = TokenKind::String;
    while (true) {
      // An unterminated string is reported at the string's start, not at the end of the text.
      if (pos_ >= text_.size()) return SyntaxError{"unterminated string", token.offset};
      const char c = text_[pos_];
      if (c == quote) {
        if (!long_form) {
          ++pos_;
          return std::nullopt;
        }
        if (peek(1) == quote && peek(2) == quote) {
          // A long string may end with up to two quotes of its own before the closing three.
          while (peek(3) == quote) {
            token.text.push_back(quote);
            ++pos_;
          }
          pos_ += 3;
          return std::nullopt;
        }
      }
      if (!long_form && (c == '\n' || c == '\r')) {
        return fault("line break in a short string");
      }
      if (c == '\\') {
        if (auto bad = lex_string_escape(token.text)) return bad;
        continue;
      }
      token.text.push_back(c);
      ++pos_;
    }
  }

  Fault lex_string_escape(std::string& out) {
    const char c = peek(1);
    char value;
    switch (c) {
      case 't':
        value = '\t';
        break;
      case 'b':
        value = '\b';
        break;
      case 'n':
        value = '\n';
        break;
      case 'r':
        value = '\r';
        break;
      case 'f':
        value = '\f';
        break;
      case '"':
        value = '"';
        break;
      case '\'':
        value = '\'';
        break;
      case '\\':
        value = '\\';
        break;
      default:
        return fault("invalid escape sequence in a string");
    }
    out.push_back(value);
    pos_ += 2;
    return std::nullopt;
  }

  Fault lex_blank_node_label(Token& token) {
    pos_ += 2;
    const char32_t first = code_point_at(pos_);
    // The first character of the label must be PN_CHARS_U or a digit.
    if (!(chars::is_pn_chars_u(first) || chars::is_digit(first)) || pos_ >= text_.size()) {
      return fault("invalid blank node label");
    }
    pos_ += length_at(pos_);
    // A trailing dot is left for the next token, so "_:b1." gives the label b1 followed by '.'.
    scan_dotted_run(chars::is_pn_chars);
    token.kind = TokenKind::BlankNodeLabel;
    token.text = std::string(text_.substr(token.offset + 2, pos_ - token.offset - 2));
    return std::nullopt;
  }

  // Advances over characters of a class and inner dots; a name never ends with a dot.
  template <typename Predicate>
  void scan_dotted_run(Predicate allowed) {
    std::size_t last_good = pos_;
    while (pos_ < text_.size()) {
      const char32_t c = code_point_at(pos_);
      if (c == U'.') {
        ++pos_;
      } else if (allowed(c)) {
        pos_ += length_at(pos_);
        last_good = pos_;
      } else {
        break;
      }
    }
    // Rewinding to last_good drops trailing dots; "a.b." stops just after b.
    pos_ = last_good;
  }

  Fault lex_lang_tag(Token& token) {
    ++pos_;
    const auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    while (alpha(peek())) ++pos_;
    while (peek() == '-' && alnum(peek(1))) {
      ++pos_;
      while (alnum(peek())) ++pos_;
    }
    token.kind = TokenKind::LangTag;
    token.text = std::string(text_.substr(token.offset + 1, pos_ - token.offset - 1));
    return std::nullopt;
  }

  Fault lex_number(Token& token) {
    const auto digits = [this] {
      std::size_t count = 0;
      while (peek() >= '0' && peek() <= '9') ++pos_, ++count;
      return count;
    };
    if (peek() == '+' || peek() == '-') ++pos_;
    token.kind = TokenKind::Integer;
    digits();
    // "1." with no digit or exponent after the dot stays an Integer followed by '.', which ends a
    // triple. ".5" is a Decimal, "1e5" is a Double, and "1.e5" is a Double.
    if (peek() == '.' && ((peek(1) >= '0' && peek(1) <= '9') || starts_exponent(1))) {
      ++pos_;
      digits();
      token.kind = TokenKind::Decimal;
    }
    if (starts_exponent(0)) {
      // The exponent's sign is skipped if present; starts_exponent has already checked that a
      // digit follows.
      pos_ += (peek(1) == '+' || peek(1) == '-') ? 2 : 1;
      digits();
      token.kind = TokenKind::Double;
    }
    token.text = std::string(text_.substr(token.offset, pos_ - token.offset));
    return std::nullopt;
  }

  bool starts_exponent(std::size_t ahead) const {
    const char e = peek(ahead);
    if (e != 'e' && e != 'E') return false;
    std::size_t digit = ahead + 1;
    if (peek(digit) == '+' || peek(digit) == '-') ++digit;
    return peek(digit) >= '0' && peek(digit) <= '9';
  }

  // A keyword or a prefixed name (prefix, ':', optional local part).
  Fault lex_word(Token& token) {
    // First the prefix is read as a name run. If no ':' follows, the scan restarts as an ASCII
    // keyword of letters, digits and '_'. So "SELECT" is a Name, "ex:foo" is a PrefixedName with
    // text "ex" and local "foo", and ":" alone has an empty prefix.
    if (peek() != ':') {
      pos_ += length_at(pos_);
      scan_dotted_run(chars::is_pn_chars);
    }
    if (peek() != ':') {
      pos_ = token.offset;
      while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') ++pos_;
      // A non-ASCII start character that does not lead to ':' has no keyword reading, so it is a
      // fault.
      if (pos_ == token.offset) return fault("unexpected character");
      token.kind = TokenKind::Name;
      token.text = std::string(text_.substr(token.offset, pos_ - token.offset));
      return std::nullopt;
    }
    token.kind = TokenKind::PrefixedName;
    token.text = std::string(text_.substr(token.offset, pos_ - token.offset));
    // This skips the colon; the local part may be empty.
    ++pos_;
    return lex_local_name(token.local);
  }

  Fault lex_local_name(std::string& local) {
    // committed and committed_size record the last stopping point that is not a dot, so trailing
    // dots can be rolled back. Backslash escapes are stored without the backslash, while percent
    // escapes are kept as written.
    std::size_t committed = pos_;
    std::size_t committed_size = 0;
    bool first = true;
    while (pos_ < text_.size()) {
      const char32_t c = code_point_at(pos_);
      if (c == U'%') {
        // "%4" followed by a non-hex character is a fault, not the end of the name.
        if (!chars::is_hex(code_point_at(pos_ + 1)) || !chars::is_hex(code_point_at(pos_ + 2))) {
          return fault("invalid percent escape in a local name");
        }
        local.append(text_.substr(pos_, 3));
        pos_ += 3;
      } else if (c == U'\\') {
        const char escaped = peek(1);
        if (escaped == '\0' || kLocalEscapes.find(escaped) == std::string_view::npos) {
          return fault("invalid escape in a local name");
        }
        local.push_back(escaped);
        pos_ += 2;
      } else if (c == U'.' && !first) {
        local.push_back('.');
        ++pos_;
        continue;  // a dot is never the last character
      } else if (first ? chars::is_pn_chars_u(c) || chars::is_digit(c) || c == U':'
                       : chars::is_pn_chars(c) || c == U':') {
        const std::size_t length = length_at(pos_);
        local.append(text_.substr(pos_, length));
        pos_ += length;
      } else {
        break;
      }
      first = false;
      committed = pos_;
      committed_size = local.size();
    }
    // Trailing dots are dropped, so "ex:a." gives local "a" followed by '.'.
    pos_ = committed;
    local.resize(committed_size);
    return std::nullopt;
  }

  Fault lex_punctuation(Token& token) {
    // Two-character operators are tried first, so "<=" is not split into '<' and '='.
    static constexpr std::string_view kTwoCharacter[] = {"&&", "||", "!=", "<=", ">=", "^^"};
    for (std::string_view op : kTwoCharacter) {
      if (text_.substr(pos_, 2) == op) {
        token.kind = TokenKind::Punctuation;
        token.text = std::string(op);
        pos_ += 2;
        return std::nullopt;
      }
    }
    static constexpr std::string_view kSingle = "{}()[].,;*/|^?+-!=<>";
    // Any other character is a fault at the current position.
    if (kSingle.find(peek()) == std::string_view::npos) return fault("unexpected character");
    token.kind = TokenKind::Punctuation;
    token.text = std::string(1, peek());
    ++pos_;
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<std::string, SyntaxError> unescape_code_points(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t backslash = text.find('\\', pos);
    if (backslash == std::string_view::npos) break;
    out.append(text.substr(pos, backslash - pos));
    const char kind = backslash + 1 < text.size() ? text[backslash + 1] : '\0';
    const std::size_t width = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    const auto value = width != 0 && backslash + 2 + width <= text.size()
                           ? parse_hex(text.substr(backslash + 2, width))
                           : std::nullopt;
    if (!value) {
      // A backslash at the very end is copied alone. pos then passes the size and the loop ends.
      out.append(text.substr(backslash, 2));
      pos = backslash + 2;
      continue;
    }
    // Values above 0x10FFFF and surrogates are errors, reported at the backslash's offset.
    if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) {
      return std::unexpected(SyntaxError{"invalid code point escape", backslash});
    }
    rdf::append_utf8(out, *value);
    pos = backslash + 2 + width;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

std::expected<std::vector<Token>, SyntaxError> tokenize(std::string_view text) {
  // Each call lexes the whole text with a fresh Lexer, so no state carries over between calls.
  return Lexer(text).run();
}

}  // namespace query
