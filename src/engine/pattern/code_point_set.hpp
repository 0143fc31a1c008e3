#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::regex {

// A set of Unicode scalar values held as sorted, merged, non-overlapping closed ranges.
class CodePointSet {
 public:
  struct Range {
    char32_t first;
    char32_t last;
    bool operator==(const Range&) const = default;
  };

  static CodePointSet of(char32_t c) { return CodePointSet({{c, c}}); }
  static CodePointSet of_ranges(std::vector<Range> ranges) {
    return CodePointSet(std::move(ranges));
  }

  CodePointSet() = default;

  void add(char32_t c) { add_range(c, c); }
  void add_range(char32_t first, char32_t last);
  void add_set(const CodePointSet& other);
  bool contains(char32_t c) const;
  bool empty() const { return ranges_.empty(); }
  bool operator==(const CodePointSet&) const = default;
  const std::vector<Range>& ranges() const { return ranges_; }

  // Every scalar value not in this set; surrogates are never members.
  CodePointSet complement() const;
  CodePointSet intersection(const CodePointSet& other) const;
  CodePointSet minus(const CodePointSet& other) const { return intersection(other.complement()); }
  bool includes(const CodePointSet& other) const;

  // The set as the body of an engine character class: "\x{41}-\x{5a}\x{61}".
  std::string class_body() const;

 private:
  explicit CodePointSet(std::vector<Range> ranges);
  void normalize();

  std::vector<Range> ranges_;
};

}  // namespace engine::regex
