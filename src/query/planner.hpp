#pragma once

#include "query/algebra.hpp"
#include "query/plan.hpp"

namespace query {

// Optimises a parsed query and turns it into its executable plan.
plan::Plan make_plan(Query query);

}  // namespace query
