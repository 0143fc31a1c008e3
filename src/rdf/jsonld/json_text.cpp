#include "rdf/jsonld/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "rdf/ascii.hpp"
#include "rdf/concat.hpp"
#include "rdf/utf8.hpp"

namespace rdf::jsonld {

namespace {

std::string located(std::string_view text, std::size_t offset, std::string_view message) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1);
  return concat("Parser error at line ", line, " column ", column + 1, ": ", message);
}

// The power of ten of a number's leading digit, for telling an overflow from an underflow.
long decimal_magnitude(std::string_view digits, long exponent) {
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
  explicit JsonParser(std::string_view text) : text_(text) {}

  std::expected<Value, std::string> parse() {
    if (auto invalid = find_invalid_utf8(text_)) return error_at(*invalid, "invalid UTF-8");
    std::vector<Open> open;
    Value value;
    while (true) {
      if (!skip_space()) return error("unexpected end of input");
      const char c = text_[pos_];
      if (c == '{' || c == '[') {
        if (open.size() >= kMaxJsonDepth) return error("JSON nested too deeply");
        ++pos_;
        open.push_back({c == '{' ? Value(Object()) : Value(Array()), {}});
        const char close = c == '{' ? '}' : ']';
        if (skip_space() && text_[pos_] == close) {
          ++pos_;
          value = std::move(open.back().container);
          open.pop_back();
        } else {
          if (c == '{' && !read_member_name(open.back().key)) return failure();
          continue;
        }
      } else if (!read_scalar(value)) {
        return failure();
      }
      // Hand each finished value to its container, closing the containers it completes.
      while (true) {
        if (open.empty()) {
          if (skip_space()) return error("unexpected text after the JSON value");
          return value;
        }
        Open& top = open.back();
        const bool object = top.container.is_object();
        if (object) {
          top.container.object().insert_or_assign(std::move(top.key), std::move(value));
        } else {
          top.container.array().push_back(std::move(value));
        }
        if (!skip_space()) return error("unexpected end of input");
        const char next = text_[pos_];
        if (next == ',') {
          ++pos_;
          if (object && !read_member_name(top.key)) return failure();
          break;
        }
        if (next != (object ? '}' : ']')) {
          return error(object ? "expected ',' or '}' after an object member"
                              : "expected ',' or ']' after an array element");
        }
        ++pos_;
        value = std::move(top.container);
        open.pop_back();
      }
    }
  }

 private:
  struct Open {
    Value container;
    std::string key;  // in an object, the name whose value comes next
  };

  std::unexpected<std::string> error(std::string_view message) { return error_at(pos_, message); }
  std::unexpected<std::string> error_at(std::size_t offset, std::string_view message) {
    return std::unexpected(located(text_, offset, message));
  }
  std::unexpected<std::string> failure() { return std::unexpected(std::move(message_)); }
  bool fail(std::string_view message) { return fail_at(pos_, message); }
  bool fail_at(std::size_t offset, std::string_view message) {
    message_ = located(text_, offset, message);
    return false;
  }

  // Skips white space; false at the end of the text.
  bool skip_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return true;
      ++pos_;
    }
    return false;
  }

  bool read_member_name(std::string& key) {
    if (!skip_space()) return fail("unexpected end of input");
    if (text_[pos_] != '"') return fail("expected a member name in double quotes");
    key.clear();
    if (!read_string(key)) return false;
    if (!skip_space()) return fail("unexpected end of input");
    if (text_[pos_] != ':') return fail("expected ':' after a member name");
    ++pos_;
    return true;
  }

  bool read_scalar(Value& value) {
    const char c = text_[pos_];
    if (c == '"') {
      std::string text;
      if (!read_string(text)) return false;
      value = Value(std::move(text));
      return true;
    }
    if (c == '-' || is_ascii_digit(c)) return read_number(value);
    for (auto [word, literal] :
         {std::pair<std::string_view, Value>{"true", true}, {"false", false}, {"null", nullptr}}) {
      if (text_.substr(pos_).starts_with(word)) {
        pos_ += word.size();
        value = std::move(literal);
        return true;
      }
    }
    if (c == '}' || c == ']') return fail(concat("unexpected '", c, "'; expected a value"));
    return fail("expected a value");
  }

  bool read_string(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      const std::size_t run = text_.find_first_of("\"\\", pos_);
      const std::size_t end = run == std::string_view::npos ? text_.size() : run;
      for (std::size_t i = pos_; i < end; ++i) {
        if (static_cast<unsigned char>(text_[i]) < 0x20) {
          return fail_at(i, "control character in a string");
        }
      }
      out.append(text_.substr(pos_, end - pos_));
      pos_ = end;
      if (pos_ == text_.size()) return fail("unterminated string");
      if (text_[pos_++] == '"') return true;
      if (!read_escape(out)) return false;
    }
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
        return fail_at(pos_ - 2, "invalid escape in a string");
    }
    const std::size_t escape = pos_ - 2;
    char32_t unit = 0;
    if (!read_hex4(unit)) return fail_at(escape, "invalid \\u escape in a string");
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
      const bool negative = pos_ < text_.size() && text_[pos_] == '-';
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      const std::size_t digits = pos_;
      if (skip_digits() == 0) return fail_at(start, "invalid number");
      for (std::size_t i = digits; i < pos_ && exponent < 100000; ++i) {
        exponent = exponent * 10 + (text_[i] - '0');
      }
      if (negative) exponent = -exponent;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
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

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string message_;
};

}  // namespace

std::expected<Value, std::string> parse_json(std::string_view text) {
  return JsonParser(text).parse();
}

}  // namespace rdf::jsonld
