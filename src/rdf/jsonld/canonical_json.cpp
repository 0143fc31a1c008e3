/*
 * Turns a JSON value into the canonical text of an rdf:JSON literal by one recursive walk that
 * appends to a single output string. canonical_json starts append_canonical with a fresh stack
 * guard, and a document nested too deeply fails with kTooDeep. Objects are reordered through a
 * UTF-16 copy of each key, and every number is rebuilt by ecmascript_number from the shortest
 * round-trip digits that std::to_chars gives.
 */
#include "rdf/jsonld/canonical_json.hpp"

#include "rdf/json_string.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace rdf::jsonld {

namespace {

// UTF-16 code units of a UTF-8 key, the sort key RFC 8785 prescribes.
std::u16string utf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, else four. The mask 0x7F >> length keeps its payload bits, for example 0x1F for a
    // two-byte lead.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    // Code points above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
    // subtraction, which gives 0xD83D and then 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Recurses once per level of the value.
Status append_canonical(std::string& out, const Value& value, const StackGuard& stack) {
  if (stack.exhausted()) return fail(kTooDeep, "JSON literal nested too deeply");
  switch (value.kind()) {
    case Value::Kind::Object: {
      std::vector<std::pair<std::u16string, const Member*>> keys;
      for (const Member& member : value.object()) keys.emplace_back(utf16(member.key), &member);
      // UTF-16 order differs from UTF-8 byte order. A key starting with a character above U+FFFF
      // sorts by its 0xD8xx surrogate before one starting in U+E000 to U+FFFF, while their UTF-8
      // lead bytes would order them the other way.
      std::ranges::sort(keys, {}, [](const auto& key) { return key.first; });
      out += '{';
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ',';
        // The key is written from its original UTF-8 text; the UTF-16 copy serves only for
        // ordering.
        append_json_string(out, keys[i].second->key);
        out += ':';
        VB_TRY(append_canonical(out, keys[i].second->value, stack));
      }
      out += '}';
      return {};
    }
    case Value::Kind::Array:
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        VB_TRY(append_canonical(out, value[i], stack));
      }
      out += ']';
      return {};
    case Value::Kind::String:
      append_json_string(out, value.as_string());
      return {};
    case Value::Kind::Boolean:
      out += value.as_bool() ? "true" : "false";
      return {};
    case Value::Kind::Integer:
    case Value::Kind::Unsigned:
    case Value::Kind::Double:
      // All three numeric kinds go through as_double, so an integer 5 and a double 5.0 both print
      // as 5.
      out += ecmascript_number(value.as_double());
      return {};
    case Value::Kind::Null:
      out += "null";
      return {};
  }
  return {};
}

}  // namespace

std::string ecmascript_number(double value) {
  // Both signs of zero print as 0, and so does any non-finite value.
  if (value == 0 || !std::isfinite(value)) return "0";
  std::string out = value < 0 ? "-" : "";
  char buffer[32];
  // Shortest round-trip digits d1.d2...dk and exponent e: the value is 0.d1...dk * 10^n.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific)
          .ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int k = static_cast<int>(digits.size());
  int exponent = 0;
  // to_chars writes the exponent with a sign, and from_chars does not accept a leading '+', so a
  // '+' is skipped before parsing.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  // n restates the exponent for the 0.d1...dk form. For 1234.5, to_chars gives 1.2345e+03, so
  // digits is 12345, k is 5 and n is 4.
  const int n = exponent + 1;
  // Whole numbers up to 21 digits are padded with zeros: 100 has digits 1 and n 3, giving 100.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 < 0 ? '-' : '+';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

Outcome<std::string> canonical_json(const Value& value) {
  std::string out;
  VB_TRY(append_canonical(out, value, StackGuard()));
  return out;
}

}  // namespace rdf::jsonld
