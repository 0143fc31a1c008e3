#pragma once

#include "rdf/small_stack.hpp"

namespace engine::fixtures {

using rdf::testing::kSmallStack;
using rdf::testing::on_small_stack;
using rdf::testing::run_on_small_stack;

}  // namespace engine::fixtures
