/*
 * Holds a set of Unicode scalar values as sorted, disjoint, non-touching ranges with the surrogate
 * block removed. The constructor and each mutation end in normalize, so the other operations can
 * rely on that form. complement, includes and intersection each walk the ranges in order in a
 * single pass. class_body writes the ranges as \x{…} escapes for a character class.
 */
#include "engine/pattern/code_point_set.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace engine::regex {

namespace {

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastScalar = 0x10FFFF;

void append_code_point(std::string& out, char32_t c) {
  // The largest value, 0x10FFFF, takes six hex digits, so eight chars are enough.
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

namespace {

bool by_first(const CodePointSet::Range& a, const CodePointSet::Range& b) {
  return a.first < b.first;
}

}  // namespace

void CodePointSet::add_range(char32_t first, char32_t last) {
  const Range added{first, last};
  // upper_bound inserts after ranges with an equal first, which keeps the vector sorted, so
  // normalize skips the sort.
  ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), added, by_first), added);
  normalize();
}

void CodePointSet::add_set(const CodePointSet& other) {
  std::vector<Range> both;
  both.reserve(ranges_.size() + other.ranges_.size());
  // Merging two sorted vectors keeps the result sorted by first.
  std::merge(ranges_.begin(), ranges_.end(), other.ranges_.begin(), other.ranges_.end(),
             std::back_inserter(both), by_first);
  ranges_ = std::move(both);
  normalize();
}

bool CodePointSet::contains(char32_t c) const {
  // upper_bound finds the first range that starts after c, so only the range just before it can
  // hold c.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                                [](char32_t value, const Range& r) { return value < r.first; });
  return after != ranges_.begin() && std::prev(after)->last >= c;
}

// Sorts and merges touching ranges, and cuts the surrogate block out so that the engine, which
// refuses surrogate code points in UTF mode, accepts every class written from the set.
void CodePointSet::normalize() {
  // Most sets arrive sorted: from set operations, or from an insertion in place.
  if (!std::is_sorted(ranges_.begin(), ranges_.end(), by_first)) {
    std::sort(ranges_.begin(), ranges_.end(), by_first);
  }
  std::vector<Range> merged;
  for (Range r : ranges_) {
    // Touching ranges merge as well as overlapping ones: {0x41–0x43} and {0x44–0x46} become
    // {0x41–0x46}.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  ranges_.clear();
  for (Range r : merged) {
    if (r.last < kSurrogateFirst || r.first > kSurrogateLast) {
      ranges_.push_back(r);
      continue;
    }
    // A range that crosses the surrogate block is split: {0xD000–0xE000} becomes {0xD000–0xD7FF}
    // and {0xE000–0xE000}. A range wholly inside the block is dropped.
    if (r.first < kSurrogateFirst) ranges_.push_back({r.first, kSurrogateFirst - 1});
    if (r.last > kSurrogateLast) ranges_.push_back({kSurrogateLast + 1, r.last});
  }
}

CodePointSet CodePointSet::complement() const {
  std::vector<Range> gaps;
  // The gaps between ranges are collected: {0x41–0x5A} gives {0–0x40} and {0x5B–0x10FFFF}.
  // Normalizing in the constructor then cuts the surrogates out of the gaps.
  char32_t next = 0;
  for (Range r : ranges_) {
    if (r.first > next) gaps.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next <= kLastScalar) gaps.push_back({next, kLastScalar});
  return CodePointSet(std::move(gaps));
}

// Merged ranges cover another set's range only when one of them holds it whole.
bool CodePointSet::includes(const CodePointSet& other) const {
  // Both range lists are sorted, so mine only moves forward across the loop.
  auto mine = ranges_.begin();
  for (Range r : other.ranges_) {
    while (mine != ranges_.end() && mine->last < r.first) ++mine;
    if (mine == ranges_.end() || mine->first > r.first || mine->last < r.last) return false;
  }
  return true;
}

CodePointSet CodePointSet::intersection(const CodePointSet& other) const {
  std::vector<Range> common;
  auto mine = ranges_.begin();
  auto theirs = other.ranges_.begin();
  while (mine != ranges_.end() && theirs != other.ranges_.end()) {
    const char32_t first = std::max(mine->first, theirs->first);
    const char32_t last = std::min(mine->last, theirs->last);
    if (first <= last) common.push_back({first, last});
    // Whichever range ends first is passed; the other may still overlap the next range on the
    // opposite side.
    if (mine->last < theirs->last) {
      ++mine;
    } else {
      ++theirs;
    }
  }
  return CodePointSet(std::move(common));
}

// Single code points are written alone; longer ranges are written as first-last.
std::string CodePointSet::class_body() const {
  std::string out;
  for (Range r : ranges_) {
    append_code_point(out, r.first);
    if (r.last != r.first) {
      out += '-';
      append_code_point(out, r.last);
    }
  }
  return out;
}

}  // namespace engine::regex
