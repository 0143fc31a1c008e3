/*
 * Parses IRI references by RFC 3987's grammar into views over the text, and resolves a reference
 * against a base by RFC 3986 section 5.2. IriParser walks the text once, left to right: an
 * optional scheme, an authority after "//", the path, a query after '?' and a fragment after '#'.
 * Each component is scanned against the ASCII characters it admits, with percent escapes and
 * non-ASCII code points checked separately. The first failure writes a message with a code point
 * position into error_, and parse returns it. resolve_iri builds its result by appending pieces of
 * the base and the reference to one string, and removes dot segments only from the path text it
 * appends.
 */
#include "rdf/iri.hpp"

#include "rdf/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace rdf {

namespace {

// Bit flags, so that one table entry can hold several classes; digits, for instance, are both
// kDigit and kHex.
enum CharClass : std::uint8_t {
  kAlpha = 1,
  kDigit = 2,
  kUnreservedMark = 4,  // - . _ ~
  kSubDelim = 8,        // ! $ & ' ( ) * + , ; =
  kHex = 16,
};

// Built at compile time; any character not listed keeps the entry 0 and so belongs to no class.
constexpr std::array<std::uint8_t, 128> make_classes() {
  std::array<std::uint8_t, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kAlpha;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kAlpha;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kDigit | kHex;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
  for (char c : std::string_view("-._~")) t[static_cast<unsigned char>(c)] |= kUnreservedMark;
  for (char c : std::string_view("!$&'()*+,;=")) t[static_cast<unsigned char>(c)] |= kSubDelim;
  return t;
}

constexpr auto kClasses = make_classes();

// Bytes from 128 up, the UTF-8 lead and continuation bytes, are in no class, and the guard keeps
// the index inside the 128-entry table.
bool has_class(unsigned char c, std::uint8_t mask) {
  return c < 128 && (kClasses[c] & mask);
}

bool is_ucschar(char32_t c) {
  if (c >= 0xA0 && c <= 0xD7FF) return true;
  if (c >= 0xF900 && c <= 0xFDCF) return true;
  if (c >= 0xFDF0 && c <= 0xFFEF) return true;
  // In these planes the last two code points of each plane are excluded: for U+1FFFE, c & 0xFFFF
  // is 0xFFFE, above 0xFFFD, so it is rejected, while U+1FFFD passes.
  if (c >= 0x10000 && c <= 0xDFFFF) return (c & 0xFFFF) <= 0xFFFD;
  return c >= 0xE1000 && c <= 0xEFFFD;
}

// Private-use code points, admitted only where Allowed::private_use is set, which among these sets
// is only kQuery.
bool is_iprivate(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
         (c >= 0x100000 && c <= 0x10FFFD);
}

// A set of ASCII characters as a 128-bit mask, so that a membership test is a shift.
struct AsciiSet {
  // low holds bits for bytes 0 to 63 and high for 64 to 127; 'a' (97) is bit 33 of high.
  std::uint64_t low = 0, high = 0;

  constexpr AsciiSet(std::string_view chars = "") {
    for (char c : chars) add(static_cast<unsigned char>(c));
  }
  // Bytes from 128 up are dropped, so no set ever contains them.
  constexpr void add(unsigned char c) {
    if (c < 64) {
      low |= std::uint64_t{1} << c;
    } else if (c < 128) {
      high |= std::uint64_t{1} << (c - 64);
    }
  }
  constexpr bool contains(unsigned char c) const {
    return c < 64 ? (low >> c) & 1 : c < 128 && ((high >> (c - 64)) & 1);
  }
  // Returns a widened copy and leaves the original unchanged, so kCommon can be the base of every
  // component's set.
  constexpr AsciiSet with(std::string_view chars) const {
    AsciiSet s = *this;
    for (char c : chars) s.add(static_cast<unsigned char>(c));
    return s;
  }
};

// iunreserved (ASCII part) and sub-delims: what every component admits.
constexpr AsciiSet kCommon =
    AsciiSet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=");

// Which characters a component admits besides pct-encoded and non-ASCII ones.
struct Allowed {
  AsciiSet ascii;
  bool private_use = false;
};

// The sets differ only in the ASCII they add. The host admits no ':', so that a port can follow
// it, and a first relative segment admits no ':' or '/'.
constexpr Allowed kUserinfo{kCommon.with(":"), false};
constexpr Allowed kRegName{kCommon, false};
constexpr Allowed kPath{kCommon.with(":@/"), false};
constexpr Allowed kFirstSegmentNoScheme{kCommon.with("@"), false};
constexpr Allowed kQuery{kCommon.with(":@/?"), true};
constexpr Allowed kFragment{kCommon.with(":@/?"), false};

class IriParser {
 public:
  explicit IriParser(std::string_view text) : text_(text) {}

  // Parts views into text_, so the text must outlive the returned IriParts. Without a scheme, pos_
  // stays 0 and the whole text is read as a relative reference.
  std::expected<IriParts, std::string> parse(bool require_scheme) {
    parse_scheme();
    if (require_scheme && parts_.scheme.empty()) {
      return std::unexpected(std::string("No scheme found in an absolute IRI"));
    }
    if (text_.substr(pos_).starts_with("//")) {
      pos_ += 2;
      if (!parse_authority()) return failure();
    }
    if (!parse_path()) return failure();
    if (pos_ < text_.size() && text_[pos_] == '?') {
      ++pos_;
      parts_.has_query = true;
      std::size_t start = pos_;
      if (!scan(kQuery, AsciiSet("#"))) return failure();
      parts_.query = text_.substr(start, pos_ - start);
    }
    if (pos_ < text_.size() && text_[pos_] == '#') {
      ++pos_;
      parts_.has_fragment = true;
      std::size_t start = pos_;
      // No stop characters: a second '#' in the fragment is not in kFragment, so scan rejects it.
      if (!scan(kFragment, AsciiSet())) return failure();
      parts_.fragment = text_.substr(start, pos_ - start);
    }
    if (pos_ != text_.size()) {
      fail_at(pos_, "Invalid IRI character " + describe(pos_));
      return failure();
    }
    return parts_;
  }

 private:
  // Moves error_ out; parse returns right after each call, so error_ is read once.
  std::unexpected<std::string> failure() { return std::unexpected(std::move(error_)); }

  // 1-based code point position of a byte offset, for messages.
  std::size_t position_of(std::size_t offset) const {
    std::size_t n = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
      // Counts every byte that is not a continuation byte (10xxxxxx). For "éx", position_of(2) is
      // 1 plus the lead byte of 'é', so 2, the position of 'x'.
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
  }

  std::string describe(std::size_t offset) const {
    auto c = static_cast<unsigned char>(text_[offset]);
    // Printable ASCII, space excluded, is quoted. Anything else shows as U+ and the decoded code
    // point, or the raw byte when decoding fails; a space gives "U+0020".
    if (c >= 0x21 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
    auto decoded = decode_utf8(text_, offset);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X",
                  decoded ? static_cast<unsigned>(decoded->code_point) : static_cast<unsigned>(c));
    return buf;
  }

  void fail_at(std::size_t offset, std::string what) {
    error_ = std::move(what) + " at position " + std::to_string(position_of(offset));
  }

  void parse_scheme() {
    if (text_.empty() || !has_class(text_[0], kAlpha)) return;
    std::size_t i = 1;
    while (i < text_.size() && (has_class(text_[i], kAlpha | kDigit) || text_[i] == '+' ||
                                text_[i] == '-' || text_[i] == '.')) {
      ++i;
    }
    // The scheme counts only when ':' follows its characters; for "a/b:c" the scan stops at '/',
    // so there is no scheme and pos_ stays 0.
    if (i < text_.size() && text_[i] == ':') {
      parts_.scheme = text_.substr(0, i);
      pos_ = i + 1;
    }
  }

  // Advances over characters of a component until one of the stop characters or the end.
  bool scan(const Allowed& allowed, AsciiSet stops) {
    while (pos_ < text_.size()) {
      auto c = static_cast<unsigned char>(text_[pos_]);
      // Allowed characters are tested before stops, so a stop takes effect only for a character
      // the component would otherwise reject.
      if (allowed.ascii.contains(c)) {
        ++pos_;
        continue;
      }
      if (stops.contains(c)) return true;
      if (c == '%') {
        // Needs two hex digits after '%': "%41" at the end of the text passes, "%4" fails.
        if (pos_ + 2 >= text_.size() || !has_class(text_[pos_ + 1], kHex) ||
            !has_class(text_[pos_ + 2], kHex)) {
          fail_at(pos_, "Invalid IRI percent encoding");
          return false;
        }
        pos_ += 3;
        continue;
      }
      // ASCII not admitted, not a stop and not '%' is an error; bytes from 0x80 up are decoded as
      // UTF-8 and then checked by code point.
      if (c < 0x80) {
        fail_at(pos_, "Invalid IRI character " + describe(pos_));
        return false;
      }
      auto decoded = decode_utf8(text_, pos_);
      if (!decoded) {
        fail_at(pos_, "Invalid UTF-8 in IRI");
        return false;
      }
      char32_t cp = decoded->code_point;
      if (!is_ucschar(cp) && !(allowed.private_use && is_iprivate(cp))) {
        fail_at(pos_, "Invalid IRI character " + describe(pos_));
        return false;
      }
      pos_ += decoded->length;
    }
    return true;
  }

  // The authority ends at the first '/', '?' or '#'. Userinfo up to the first '@' is scanned, then
  // the host and then the port digits, and anything left before that end fails.
  bool parse_authority() {
    parts_.has_authority = true;
    std::size_t start = pos_;
    constexpr AsciiSet kAuthorityEnd("/?#");
    std::size_t end = pos_;
    while (end < text_.size() && !kAuthorityEnd.contains(text_[end])) ++end;
    std::string_view authority = text_.substr(start, end - start);
    parts_.authority = authority;
    if (std::size_t at = authority.find('@'); at != std::string_view::npos) {
      if (!scan_within(start + at, kUserinfo)) return false;
      pos_ = start + at + 1;
    }
    if (pos_ < end && text_[pos_] == '[') {
      if (!parse_ip_literal(end)) return false;
    } else {
      if (!scan_within(end, kRegName, AsciiSet(":"))) return false;
    }
    if (pos_ < end && text_[pos_] == ':') {
      ++pos_;
      while (pos_ < end && has_class(text_[pos_], kDigit)) ++pos_;
    }
    if (pos_ != end) {
      fail_at(pos_, "Invalid IRI character " + describe(pos_) + " in the authority");
      return false;
    }
    return true;
  }

  // Scans up to a limit inside the text, stopping early at any of the stop characters.
  bool scan_within(std::size_t limit, const Allowed& allowed, AsciiSet stops = {}) {
    // Truncates text_ so that scan's end test acts as the limit, then restores it whatever the
    // result. Offsets are unchanged, so error positions stay right.
    std::string_view saved = text_;
    text_ = text_.substr(0, limit);
    bool ok = scan(allowed, stops);
    text_ = saved;
    return ok;
  }

  bool parse_ip_literal(std::size_t end) {
    std::size_t open = pos_;
    std::size_t close = text_.find(']', open);
    // The ']' must come before the end of the authority.
    if (close == std::string_view::npos || close >= end) {
      fail_at(open, "Unterminated IP literal in IRI");
      return false;
    }
    std::string_view inside = text_.substr(open + 1, close - open - 1);
    if (!(is_ipv_future(inside) || is_ipv6(inside))) {
      fail_at(open, "Invalid IP literal in IRI");
      return false;
    }
    pos_ = close + 1;
    return true;
  }

  static bool is_ipv_future(std::string_view s) {
    if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) return false;
    std::size_t i = 1;
    while (i < s.size() && has_class(s[i], kHex)) ++i;
    // Needs at least one hex digit after 'v', then '.', then at least one more character: "v1.x"
    // passes and "v.x" fails.
    if (i == 1 || i >= s.size() || s[i] != '.') return false;
    if (++i == s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!has_class(s[i], kAlpha | kDigit | kUnreservedMark | kSubDelim) && s[i] != ':') {
        return false;
      }
    }
    return true;
  }

  static bool is_ipv4(std::string_view s) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
      std::size_t start = i;
      int value = 0;
      // A fourth digit already makes the octet invalid; reading no further keeps value small.
      while (i < s.size() && i - start <= 3 && has_class(s[i], kDigit)) {
        value = value * 10 + (s[i++] - '0');
      }
      std::size_t len = i - start;
      // A leading zero is rejected, so "01" fails while "0" passes.
      if (len == 0 || len > 3 || value > 255 || (len > 1 && s[start] == '0')) return false;
      // The fourth octet must end the text.
      if (++parts == 4) return i == s.size();
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
  }

  static bool is_ipv6(std::string_view s) {
    int groups = 0;
    bool compressed = false;
    std::size_t i = 0;
    if (s.starts_with("::")) {
      compressed = true;
      i = 2;
    }
    while (i < s.size()) {
      std::size_t start = i;
      while (i < s.size() && i - start < 5 && has_class(s[i], kHex)) ++i;
      if (i < s.size() && s[i] == '.') {
        if (!is_ipv4(s.substr(start))) return false;
        groups += 2;
        i = s.size();
        break;
      }
      std::size_t len = i - start;
      if (len == 0 || len > 4) return false;
      ++groups;
      if (i == s.size()) break;
      if (s[i] != ':') return false;
      ++i;
      if (i < s.size() && s[i] == ':') {
        if (compressed) return false;
        compressed = true;
        ++i;
      } else if (i == s.size()) {
        return false;
      }
    }
    // "::" stands for at least one group, so a compressed address holds at most 7 written groups;
    // otherwise it needs exactly 8.
    return compressed ? groups <= 7 : groups == 8;
  }

  bool parse_path() {
    std::size_t start = pos_;
    bool relative_without_authority = parts_.scheme.empty() && !parts_.has_authority;
    if (relative_without_authority) {
      // A first segment with ':' would read as a scheme, so a relative path may not have one.
      if (!scan(kFirstSegmentNoScheme, AsciiSet("/?#"))) return false;
    }
    if (!scan(kPath, AsciiSet("?#"))) return false;
    parts_.path = text_.substr(start, pos_ - start);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  IriParts parts_;
  std::string error_;
};

// Matches any segment starting with '.', not only "." and "..". "/.hidden" also takes the slower
// route, and remove_dot_segments leaves such a segment as it is.
bool has_dot_segment(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.' && (i == 0 || path[i - 1] == '/')) return true;
  }
  return false;
}

void append_path(std::string_view path, std::string& out) {
  if (has_dot_segment(path)) {
    remove_dot_segments(path, out, out.size());
  } else {
    out.append(path);
  }
}

}  // namespace

void remove_dot_segments(std::string_view input, std::string& out, std::size_t floor) {
  // Only the output past the floor is searched for the segment to drop: the text before it may
  // be long, and a run of ".." segments would search it once each.
  auto pop_segment = [&] {
    // With out "x:/a/b" and floor 2, the slash found is at 2 past the floor, so out shrinks to
    // "x:/a".
    std::size_t last = std::string_view(out).substr(floor).rfind('/');
    out.resize(last == std::string_view::npos ? floor : floor + last);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      pop_segment();
    } else if (input == "/..") {
      input = "/";
      pop_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search starts at 1 so that the segment's own leading '/' moves with it to the output.
      std::size_t next = input.find('/', 1);
      if (next == std::string_view::npos) next = input.size();
      out.append(input.substr(0, next));
      input.remove_prefix(next);
    }
  }
}

std::expected<IriParts, std::string> parse_iri_reference(std::string_view text) {
  return IriParser(text).parse(false);
}

std::expected<IriParts, std::string> parse_iri(std::string_view text) {
  return IriParser(text).parse(true);
}

void resolve_iri(const IriParts& base, const IriParts& ref, std::string& out) {
  auto append_authority = [&](const IriParts& p) {
    if (p.has_authority) {
      out += "//";
      out.append(p.authority);
    }
  };
  // Whether the result will have an authority, which decides if a path beginning with "//" needs
  // the "/." guard.
  const bool has_authority = ref.has_authority || (ref.scheme.empty() && base.has_authority);
  auto append_resolved_path = [&](std::string_view path) {
    const std::size_t start = out.size();
    append_path(path, out);
    // Removing dot segments can leave a path such as "/.//x" starting with "//"; without an
    // authority before it that would read back as one. "/." in front keeps it the same path.
    if (!has_authority && out.compare(start, 2, "//") == 0) out.insert(start, "/.");
  };
  auto append_query = [&](const IriParts& p) {
    if (p.has_query) {
      out += '?';
      out.append(p.query);
    }
  };
  if (!ref.scheme.empty()) {
    out.append(ref.scheme);
    out += ':';
    append_authority(ref);
    append_resolved_path(ref.path);
    append_query(ref);
  } else {
    out.append(base.scheme);
    out += ':';
    if (ref.has_authority) {
      append_authority(ref);
      append_resolved_path(ref.path);
      append_query(ref);
    } else {
      append_authority(base);
      // An empty reference path keeps the base path as it is, and the base query unless the
      // reference has its own.
      if (ref.path.empty()) {
        out.append(base.path);
        append_query(ref.has_query ? ref : base);
      } else {
        if (ref.path.front() == '/') {
          append_resolved_path(ref.path);
        } else {
          // Merge: the base path up to its last '/', then the reference path.
          std::string merged;
          if (base.has_authority && base.path.empty()) {
            merged = "/";
          } else if (std::size_t slash = base.path.rfind('/'); slash != std::string_view::npos) {
            merged = base.path.substr(0, slash + 1);
          }
          merged.append(ref.path);
          append_resolved_path(merged);
        }
        append_query(ref);
      }
    }
  }
  // The fragment always comes from the reference, never from the base.
  if (ref.has_fragment) {
    out += '#';
    out.append(ref.fragment);
  }
}

std::string resolve_iri(std::string_view base, std::string_view reference) {
  auto base_parts = parse_iri(base);
  auto ref_parts = parse_iri_reference(reference);
  // If either side fails to parse, the reference is returned unchanged rather than an error.
  if (!base_parts || !ref_parts) return std::string(reference);
  std::string out;
  resolve_iri(*base_parts, *ref_parts, out);
  return out;
}

}  // namespace rdf
