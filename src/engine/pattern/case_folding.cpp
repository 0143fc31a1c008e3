#include "engine/pattern/case_folding.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include <unicode/uchar.h>

namespace engine::regex {

namespace {

using Orbit = std::vector<char32_t>;

struct FoldTable {
  std::vector<Orbit> orbits;
  // Every member of an orbit with the orbit's index, ordered by member.
  std::vector<std::pair<char32_t, std::size_t>> members;
};

// ICU folds one character at a time but offers no way back from a folding to every character
// that folds to it, so the classes of characters sharing a simple folding are gathered once, from
// every code point: ICU's Changes_When_Casefolded set would miss characters such as U+1FBE whose
// canonical decomposition is already folded.
FoldTable build_table() {
  std::map<char32_t, Orbit> by_folding;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (folded == c) continue;
    Orbit& orbit = by_folding[static_cast<char32_t>(folded)];
    if (orbit.empty()) orbit.push_back(static_cast<char32_t>(folded));
    orbit.push_back(static_cast<char32_t>(c));
  }
  FoldTable table;
  for (auto& [folded, orbit] : by_folding) {
    std::sort(orbit.begin(), orbit.end());
    for (char32_t c : orbit) table.members.emplace_back(c, table.orbits.size());
    table.orbits.push_back(std::move(orbit));
  }
  std::sort(table.members.begin(), table.members.end());
  return table;
}

const FoldTable& table() {
  static const FoldTable built = build_table();
  return built;
}

}  // namespace

CodePointSet close_under_simple_case_folding(const CodePointSet& set) {
  const auto& ranges = set.ranges();
  if (ranges.size() == 1 && ranges[0].first == ranges[0].last) {
    return simple_case_orbit(ranges[0].first);
  }
  // Only an orbit with a member inside the set adds anything. The members are ordered, so each
  // range finds its own with one search rather than every orbit being tried against the set.
  const FoldTable& folds = table();
  std::vector<std::size_t> met;
  for (const CodePointSet::Range& range : ranges) {
    auto member = std::lower_bound(folds.members.begin(), folds.members.end(),
                                   std::pair{range.first, std::size_t{0}});
    for (; member != folds.members.end() && member->first <= range.last; ++member) {
      met.push_back(member->second);
    }
  }
  std::sort(met.begin(), met.end());
  met.erase(std::unique(met.begin(), met.end()), met.end());
  std::vector<CodePointSet::Range> added(ranges);
  for (std::size_t orbit : met) {
    for (char32_t c : folds.orbits[orbit]) added.push_back({c, c});
  }
  return CodePointSet::of_ranges(std::move(added));
}

CodePointSet simple_case_orbit(char32_t c) {
  const auto& members = table().members;
  auto found = std::lower_bound(members.begin(), members.end(), std::pair{c, std::size_t{0}});
  if (found == members.end() || found->first != c) return CodePointSet::of(c);
  std::vector<CodePointSet::Range> ranges;
  for (char32_t member : table().orbits[found->second]) ranges.push_back({member, member});
  return CodePointSet::of_ranges(std::move(ranges));
}

}  // namespace engine::regex
