#pragma once

#include "engine/regex/code_point_set.hpp"

namespace engine::regex {

// Adds to the set every character that has the same simple case folding as one of its members.
CodePointSet close_under_simple_case_folding(const CodePointSet& set);

}  // namespace engine::regex
