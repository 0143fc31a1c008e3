/*
 * Answers Unicode property questions for the pattern engine through ICU. Single-character tests go
 * straight to ICU's binary properties. General-category and White_Space sets are copied once out
 * of an ICU USet into a CodePointSet and kept in function-local statics. Name lookup tries the
 * formal character name first, then the alias.
 */
#include "engine/pattern/unicode_data.hpp"

#include <unicode/uchar.h>
#include <unicode/uset.h>

namespace engine::regex {

namespace {

// Reads an ICU set into our own range list; ICU only fails here on allocation.
template <typename Fill>
CodePointSet from_icu(Fill fill) {
  // status stays U_ZERO_ERROR unless fill reports a failure; on failure no ranges are copied, so
  // the result is an empty set rather than a partial one.
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  fill(set, &status);
  std::vector<CodePointSet::Range> ranges;
  if (U_SUCCESS(status)) {
    const int32_t count = uset_getItemCount(set);
    for (int32_t i = 0; i < count; ++i) {
      UChar32 first = 0;
      UChar32 last = 0;
      UErrorCode item_status = U_ZERO_ERROR;
      // uset_getItem returns 0 when item i is a code point range first..last; a nonzero result
      // marks a string item, which is skipped because a CodePointSet holds only code points.
      if (uset_getItem(set, i, &first, &last, nullptr, 0, &item_status) == 0) {
        ranges.push_back({static_cast<char32_t>(first), static_cast<char32_t>(last)});
      }
    }
  }
  // The USet is closed whether or not filling succeeded.
  uset_close(set);
  return CodePointSet::of_ranges(std::move(ranges));
}

CodePointSet general_categories(uint32_t mask) {
  return from_icu([mask](USet* set, UErrorCode* status) {
    // The general-category mask property takes a bit mask, so one call can cover several
    // categories, e.g. U_GC_L_MASK | U_GC_N_MASK for letters_and_numbers.
    uset_applyIntPropertyValue(set, UCHAR_GENERAL_CATEGORY_MASK, static_cast<int32_t>(mask),
                               status);
  });
}

template <uint32_t kMask>
const CodePointSet& general_category() {
  // Each distinct mask instantiates its own static, built on the first call; C++ makes that
  // initialization thread-safe, and later calls return the same object.
  static const CodePointSet set = general_categories(kMask);
  return set;
}

}  // namespace

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}
bool is_identifier_start(char32_t c) {
  return u_hasBinaryProperty(c, UCHAR_XID_START);
}
bool is_identifier_continue(char32_t c) {
  return u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
}

std::optional<char32_t> character_named(const std::string& name) {
  // ICU reads a C string; an embedded NUL would otherwise look up a shorter name.
  if (name.find('\0') != std::string::npos) return std::nullopt;
  for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
    // status is reset for each choice, so a failed formal-name lookup does not make the alias
    // lookup fail too.
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = u_charFromName(choice, name.c_str(), &status);
    if (U_SUCCESS(status)) return static_cast<char32_t>(c);
  }
  return std::nullopt;
}

const CodePointSet& letters() {
  return general_category<U_GC_L_MASK>();
}
const CodePointSet& numbers() {
  return general_category<U_GC_N_MASK>();
}
const CodePointSet& decimal_digits() {
  return general_category<U_GC_ND_MASK>();
}
const CodePointSet& letter_numbers() {
  return general_category<U_GC_NL_MASK>();
}
const CodePointSet& other_numbers() {
  return general_category<U_GC_NO_MASK>();
}
const CodePointSet& letters_and_numbers() {
  return general_category<U_GC_L_MASK | U_GC_N_MASK>();
}

const CodePointSet& white_space() {
  // White_Space is a binary property, so the value 1 selects the characters that have it.
  static const CodePointSet set = from_icu([](USet* set, UErrorCode* status) {
    uset_applyIntPropertyValue(set, UCHAR_WHITE_SPACE, 1, status);
  });
  return set;
}

}  // namespace engine::regex
