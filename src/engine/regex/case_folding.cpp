#include "engine/regex/case_folding.hpp"

#include <map>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uset.h>

namespace engine::regex {

namespace {

using Orbit = std::vector<char32_t>;

// ICU folds one character at a time but offers no way back from a folding to every character
// that folds to it, so the classes of characters sharing a simple folding are gathered once from
// the characters whose folding changes them.
std::vector<Orbit> build_orbits() {
  UErrorCode status = U_ZERO_ERROR;
  USet* changing = uset_openEmpty();
  uset_applyIntPropertyValue(changing, UCHAR_CHANGES_WHEN_CASEFOLDED, 1, &status);
  std::map<char32_t, Orbit> by_folding;
  const int32_t count = U_SUCCESS(status) ? uset_getItemCount(changing) : 0;
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    UErrorCode item_status = U_ZERO_ERROR;
    if (uset_getItem(changing, i, &first, &last, nullptr, 0, &item_status) != 0) continue;
    for (UChar32 c = first; c <= last; ++c) {
      const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (folded == c) continue;
      Orbit& orbit = by_folding[static_cast<char32_t>(folded)];
      if (orbit.empty()) orbit.push_back(static_cast<char32_t>(folded));
      orbit.push_back(static_cast<char32_t>(c));
    }
  }
  uset_close(changing);
  std::vector<Orbit> orbits;
  orbits.reserve(by_folding.size());
  for (auto& [folded, orbit] : by_folding) orbits.push_back(std::move(orbit));
  return orbits;
}

const std::vector<Orbit>& orbits() {
  static const std::vector<Orbit> table = build_orbits();
  return table;
}

bool meets(const Orbit& orbit, const CodePointSet& set) {
  for (char32_t c : orbit) {
    if (set.contains(c)) return true;
  }
  return false;
}

}  // namespace

CodePointSet close_under_simple_case_folding(const CodePointSet& set) {
  std::vector<CodePointSet::Range> added(set.ranges());
  for (const Orbit& orbit : orbits()) {
    if (!meets(orbit, set)) continue;
    for (char32_t c : orbit) added.push_back({c, c});
  }
  return CodePointSet::of_ranges(std::move(added));
}

}  // namespace engine::regex
