/*
 * Parses JSON text into a Value without recursion: a stack of open containers takes each finished
 * value, and a container becomes a Value in the containers heap when its closing bracket is read.
 * All open containers share one vector of members and one of items, each remembering where its own
 * entries start, so closing one truncates them back to that point. Strings without escapes view
 * the input text, so results live only as long as that text and both heaps. The first fault stops
 * the parse with a located error.
 */
#include "rdf/jsonld/json_text.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "rdf/ascii.hpp"
#include "rdf/concat.hpp"
#include "rdf/parse_location.hpp"
#include "rdf/utf8.hpp"

namespace rdf::jsonld {

namespace {

// The power of ten of a number's leading digit, for telling an overflow from an underflow.
long decimal_magnitude(std::string_view digits, long exponent) {
  // Examples: "123.4" with exponent 5 gives 3 + 5 = 8, "0.0012" with exponent -3 gives -3 - 2 =
  // -5, and all-zero digits give the exponent; a result above zero means the value is at least 1.
  const std::size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  if (!whole.empty()) return static_cast<long>(whole.size()) + exponent;
  if (point == std::string_view::npos) return exponent;
  const std::string_view fraction = digits.substr(point + 1);
  const std::size_t first = fraction.find_first_not_of('0');
  return first == std::string_view::npos ? exponent : exponent - static_cast<long>(first);
}

class JsonParser {
 public:
  JsonParser(std::string_view text, Heap& containers, Heap& strings)
      : text_(text), containers_(containers), strings_(strings) {}

  // Each pass of the outer loop starts one value; a container that is not empty reads its first
  // member name and loops back for that member's value.
  std::expected<Value, ParseError> parse() {
    Value value;
    while (true) {
      if (!skip_space()) return error("unexpected end of input");
      const char c = text_[pos_];
      if (c == '{' || c == '[') {
        if (open_.size() >= kMaxJsonDepth) return error("JSON nested too deeply");
        ++pos_;
        const bool object = c == '{';
        open_.push_back({object, object ? members_.size() : items_.size(), {}});
        // An empty container closes at once; at the end of the text the else branch reports it,
        // through read_member_name or at the top of the loop.
        if (skip_space() && text_[pos_] == (object ? '}' : ']')) {
          ++pos_;
          value = close();
        } else {
          if (object && !read_member_name(open_.back().key)) return failure();
          continue;
        }
      } else if (!read_scalar(value)) {
        return failure();
      }
      // Hand each finished value to its container, closing the containers it completes.
      while (true) {
        if (open_.empty()) {
          // Only white space may follow the top-level value.
          if (skip_space()) return error("unexpected text after the JSON value");
          return value;
        }
        Open& top = open_.back();
        if (top.object) {
          members_.push_back({top.key, value});
        } else {
          items_.push_back(value);
        }
        if (!skip_space()) return error("unexpected end of input");
        const char next = text_[pos_];
        if (next == ',') {
          ++pos_;
          // In an object the next name is read before breaking out to read its value.
          if (top.object && !read_member_name(top.key)) return failure();
          break;
        }
        if (next != (top.object ? '}' : ']')) {
          return error(top.object ? "expected ',' or '}' after an object member"
                                  : "expected ',' or ']' after an array element");
        }
        ++pos_;
        // The closed container is now the finished value for the container around it, so the loop
        // goes on.
        value = close();
      }
    }
  }

 private:
  struct Open {
    bool object;
    // A container's entries stay at the tail of the shared vectors because inner containers are
    // removed when they close.
    std::size_t start;     // where its members begin in members_ or items_
    std::string_view key;  // in an object, the name whose value comes next
  };

  // Places the innermost open container, whose members are complete.
  Value close() {
    const Open top = open_.back();
    open_.pop_back();
    if (top.object) {
      // The vectors shrink only after the Value is made from their tail, so the parent's entries
      // come next.
      std::span<Member> members(members_.data() + top.start, members_.size() - top.start);
      Value object = make_object(containers_, members);
      members_.resize(top.start);
      return object;
    }
    Value array = make_array(containers_, std::span(items_).subspan(top.start));
    items_.resize(top.start);
    return array;
  }

  std::unexpected<ParseError> error(std::string_view message) {
    fail_at(pos_, message);
    return failure();
  }
  // Moves error_ out, so it is meant to be used once.
  std::unexpected<ParseError> failure() { return std::unexpected(std::move(error_)); }
  bool fail(std::string_view message) { return fail_at(pos_, message); }
  // Bytes that are no UTF-8 are named as such wherever the reading stops at them.
  bool fail_at(std::size_t offset, std::string_view message) {
    if (offset < text_.size() && static_cast<unsigned char>(text_[offset]) >= 0x80 &&
        !decode_utf8(text_, offset)) {
      message = "invalid UTF-8";
    }
    error_ = located_error(text_, offset, offset, message);
    return false;
  }

  // Skips white space; false at the end of the text.
  bool skip_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Only these four characters count as JSON white space.
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return true;
      ++pos_;
    }
    return false;
  }

  bool read_member_name(std::string_view& key) {
    if (!skip_space()) return fail("unexpected end of input");
    if (text_[pos_] != '"') return fail("expected a member name in double quotes");
    if (!read_string(key)) return false;
    if (!skip_space()) return fail("unexpected end of input");
    if (text_[pos_] != ':') return fail("expected ':' after a member name");
    ++pos_;
    return true;
  }

  bool read_scalar(Value& value) {
    const char c = text_[pos_];
    if (c == '"') {
      std::string_view text;
      if (!read_string(text)) return false;
      value = Value::text(text);
      return true;
    }
    if (c == '-' || is_ascii_digit(c)) return read_number(value);
    for (auto [word, literal] :
         {std::pair<std::string_view, Value>{"true", true}, {"false", false}, {"null", nullptr}}) {
      if (text_.substr(pos_).starts_with(word)) {
        pos_ += word.size();
        value = literal;
        return true;
      }
    }
    // A closing bracket where a value is due, as in "[1,]" or "{\"a\":}", is named in the message.
    if (c == '}' || c == ']') return fail(concat("unexpected '", c, "'; expected a value"));
    return fail("expected a value");
  }

  // A string without escapes views the text; one with escapes is decoded into the heap.
  bool read_string(std::string_view& out) {
    // start is just after the opening quote; on success pos_ ends past the closing quote.
    const std::size_t start = ++pos_;  // after the opening quote
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out = text_.substr(start, pos_++ - start);
        return true;
      }
      // The first backslash switches to decoding, which takes over the text scanned so far.
      if (c == '\\') return read_escaped_string(start, out);
      if (c < 0x20) return fail("control character in a string");
      if (c < 0x80) {
        ++pos_;
      } else if (!skip_code_point()) {
        return false;
      }
    }
    return fail("unterminated string");
  }

  // Steps over the well-formed UTF-8 sequence at the position: text outside strings is ASCII,
  // so checking strings checks the document.
  bool skip_code_point() {
    const auto decoded = decode_utf8(text_, pos_);
    if (!decoded) return fail("invalid UTF-8");
    pos_ += decoded->length;
    return true;
  }

  bool read_escaped_string(std::size_t start, std::string_view& out) {
    // decoded_ is a scratch buffer reused by every escaped string, so assign clears what the last
    // one left.
    decoded_.assign(text_.substr(start, pos_ - start));
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        // Copied into the strings heap because the next escaped string overwrites decoded_.
        out = strings_.copy(decoded_);
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c == '\\') {
        ++pos_;
        if (!read_escape(decoded_)) return false;
      } else if (c < 0x80) {
        decoded_ += static_cast<char>(c);
        ++pos_;
      } else {
        const std::size_t from = pos_;
        if (!skip_code_point()) return false;
        decoded_.append(text_.substr(from, pos_ - from));
      }
    }
    return fail("unterminated string");
  }

  bool read_escape(std::string& out) {
    if (pos_ == text_.size()) return fail("unterminated string");
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        // pos_ - 2 points at the backslash.
        return fail_at(pos_ - 2, "invalid escape in a string");
    }
    const std::size_t escape = pos_ - 2;
    char32_t unit = 0;
    if (!read_hex4(unit)) return fail_at(escape, "invalid \\u escape in a string");
    // A low surrogate without a high one before it is rejected.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(escape, "lone surrogate in a string");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      if (!text_.substr(pos_).starts_with("\\u")) {
        return fail_at(escape, "lone surrogate in a string");
      }
      pos_ += 2;
      if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail_at(escape, "lone surrogate in a string");
      }
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  bool read_hex4(char32_t& unit) {
    // pos_ never passes the end, so the subtraction cannot wrap; on failure pos_ stays put.
    if (text_.size() - pos_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[pos_ + i]);
      if (digit < 0) return false;
      unit = (unit << 4) | static_cast<char32_t>(digit);
    }
    pos_ += 4;
    return true;
  }

  std::size_t skip_digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_ascii_digit(text_[pos_])) ++pos_;
    return pos_ - start;
  }

  bool read_number(Value& value) {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    const std::size_t whole = pos_;
    if (skip_digits() == 0) return fail_at(start, "invalid number");
    // A leading zero may not be followed by more digits: "0" and "0.5" pass, "01" fails.
    if (text_[whole] == '0' && pos_ - whole > 1) return fail_at(start, "invalid number");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integral = false;
      if (skip_digits() == 0) return fail_at(start, "invalid number");
    }
    const std::size_t mantissa_end = pos_;
    long exponent = 0;
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integral = false;
      // The sign is checked before it is consumed so "e-5" and "e+5" both parse.
      const bool negative = pos_ < text_.size() && text_[pos_] == '-';
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      const std::size_t digits = pos_;
      if (skip_digits() == 0) return fail_at(start, "invalid number");
      // The exponent stops growing once it reaches 100000, so long cannot overflow: "1e999999999"
      // stops at 999999, still far past the range of double.
      for (std::size_t i = digits; i < pos_ && exponent < 100000; ++i) {
        exponent = exponent * 10 + (text_[i] - '0');
      }
      if (negative) exponent = -exponent;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Integers try int64 first, then uint64 for values from 2^63 up to 18446744073709551615;
    // anything beyond, or below the int64 minimum, becomes a double.
    if (integral) {
      std::int64_t number = 0;
      if (std::from_chars(first, last, number).ec == std::errc()) {
        value = Value(number);
        return true;
      }
      std::uint64_t positive = 0;
      if (std::from_chars(first, last, positive).ec == std::errc()) {
        value = Value(positive);
        return true;
      }
    }
    double number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    // Out of range is an overflow or an underflow: "1e400" gives magnitude 401 and fails, while
    // "-1e-400" gives -399 and becomes -0.0.
    if (ec == std::errc::result_out_of_range) {
      const std::string_view digits = text_.substr(whole, mantissa_end - whole);
      if (decimal_magnitude(digits, exponent) > 0) {
        return fail_at(start, concat("number out of range: ", text_.substr(start, pos_ - start)));
      }
      number = text_[start] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != last) {
      return fail_at(start, "invalid number");
    }
    value = Value(number);
    return true;
  }

  // Every position in the parser indexes this text.
  std::string_view text_;
  Heap& containers_;
  Heap& strings_;
  std::size_t pos_ = 0;
  // The open containers and the members they have so far, innermost last.
  std::vector<Open> open_;
  std::vector<Member> members_;
  std::vector<Value> items_;
  // Scratch for escaped strings before they are copied into strings_.
  std::string decoded_;
  // Set by fail_at and moved out by failure.
  ParseError error_;
};

}  // namespace

// Arrays and objects go to containers, decoded escaped strings to strings; strings without escapes
// point into text.
std::expected<Value, ParseError> parse_json(std::string_view text, Heap& containers,
                                            Heap& strings) {
  return JsonParser(text, containers, strings).parse();
}

}  // namespace rdf::jsonld
