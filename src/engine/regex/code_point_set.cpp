/*
 * Keeps a CodePointSet as sorted, disjoint, non-adjacent inclusive ranges with the surrogate block
 * removed. Each mutation appends raw ranges and calls normalize to restore that form. This lets
 * contains binary-search the ranges and lets complement find the gaps in one pass. class_body
 * renders the ranges as regex class text.
 */
#include "engine/regex/code_point_set.hpp"

#include <algorithm>
#include <charconv>

namespace engine::regex {

namespace {

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastScalar = 0x10FFFF;

void append_code_point(std::string& out, char32_t c) {
  // Eight characters hold any 32-bit value in hex, so to_chars always has room.
  char digits[8];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16).ptr;
  out += "\\x{";
  out.append(digits, end);
  out += '}';
}

}  // namespace

CodePointSet::CodePointSet(std::vector<Range> ranges) : ranges_(std::move(ranges)) {
  normalize();
}

void CodePointSet::add_range(char32_t first, char32_t last) {
  ranges_.push_back({first, last});
  normalize();
}

void CodePointSet::add_set(const CodePointSet& other) {
  ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  normalize();
}

bool CodePointSet::contains(char32_t c) const {
  // upper_bound finds the first range starting after c, so only the range before it can hold c;
  // e.g. with 0x41-0x5A and 0x61-0x7A and c = 0x62, after is end, prev is 0x61-0x7A, and 0x7A >=
  // 0x62.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                                [](char32_t value, const Range& r) { return value < r.first; });
  return after != ranges_.begin() && std::prev(after)->last >= c;
}

// Sorts and merges touching ranges, and cuts the surrogate block out so that the engine, which
// refuses surrogate code points in UTF mode, accepts every class written from the set.
void CodePointSet::normalize() {
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  std::vector<Range> merged;
  for (Range r : ranges_) {
    // The +1 also merges ranges that merely touch: 0x41-0x45 followed by 0x46-0x50 becomes
    // 0x41-0x50.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  ranges_.clear();
  for (Range r : merged) {
    // A range overlapping the surrogate block is split into the parts below and above it, and
    // either part may be absent; e.g. 0xD000-0xE000 becomes 0xD000-0xD7FF and 0xE000-0xE000.
    if (r.last < kSurrogateFirst || r.first > kSurrogateLast) {
      ranges_.push_back(r);
      continue;
    }
    if (r.first < kSurrogateFirst) ranges_.push_back({r.first, kSurrogateFirst - 1});
    if (r.last > kSurrogateLast) ranges_.push_back({kSurrogateLast + 1, r.last});
  }
}

CodePointSet CodePointSet::complement() const {
  std::vector<Range> gaps;
  // next is the first code point not yet covered. Each gap runs from it to just before the next
  // range, and the last gap reaches U+10FFFF. Surrogates fall into the gaps, but the constructor's
  // normalize cuts them out again.
  char32_t next = 0;
  for (Range r : ranges_) {
    if (r.first > next) gaps.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next <= kLastScalar) gaps.push_back({next, kLastScalar});
  return CodePointSet(std::move(gaps));
}

std::string CodePointSet::class_body() const {
  std::string out;
  for (Range r : ranges_) {
    append_code_point(out, r.first);
    // A one-character range is written once, without '-'.
    if (r.last != r.first) {
      out += '-';
      append_code_point(out, r.last);
    }
  }
  return out;
}

}  // namespace engine::regex
