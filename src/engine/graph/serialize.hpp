#pragma once

#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"

namespace engine::graph {

// Every quad as one N-Quads line; the line order is the dataset's iteration order.
Result<std::string> serialize(const rdf::Dataset& dataset);
// Output that must reach Python as str is checked once more, since a reader may build text
// from escapes; fails with Runtime and the offset of the first bad byte.
Result<void> check_utf8(std::string_view text);

}  // namespace engine::graph
