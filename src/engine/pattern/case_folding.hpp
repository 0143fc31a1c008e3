#pragma once

#include <vector>

#include "engine/pattern/code_point_set.hpp"

namespace engine::regex {

// Adds to the set every character that has the same simple case folding as one of its members.
CodePointSet close_under_simple_case_folding(const CodePointSet& set);

// The characters with the same simple case folding as c, c included.
CodePointSet simple_case_orbit(char32_t c);

}  // namespace engine::regex
