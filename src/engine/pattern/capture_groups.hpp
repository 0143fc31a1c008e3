#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine::regex {

struct NamedGroup {
  std::string name;
  std::size_t number;
};

// The capture groups of a compiled pattern: how many there are (group 0 not counted) and the
// named ones in group order. Names stay here rather than in the engine, which only sees numbers.
struct CaptureGroups {
  std::size_t count = 0;
  std::vector<NamedGroup> named;
};

}  // namespace engine::regex
