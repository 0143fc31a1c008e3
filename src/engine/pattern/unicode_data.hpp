#pragma once

#include <optional>
#include <string>

#include "engine/pattern/code_point_set.hpp"

namespace engine::regex {

bool is_alphabetic(char32_t c);
bool is_identifier_start(char32_t c);
bool is_identifier_continue(char32_t c);

// The character of a Unicode name or name alias, matched without regard to case.
std::optional<char32_t> character_named(const std::string& name);

// Property sets, each built once on first use and then shared read-only.
const CodePointSet& letters();              // general category L
const CodePointSet& numbers();              // general category N
const CodePointSet& decimal_digits();       // general category Nd
const CodePointSet& letter_numbers();       // general category Nl
const CodePointSet& other_numbers();        // general category No
const CodePointSet& letters_and_numbers();  // general categories L and N
const CodePointSet& white_space();          // the White_Space property

}  // namespace engine::regex
