#pragma once

#include "engine/error.hpp"
#include "engine/structural/shape_reader.hpp"
#include "rdf/dataset.hpp"

namespace engine::compile {

// Every sh:path object of the graph, parsed once, whether or not its subject is ever read as a
// shape; the first path that does not parse fails the whole graph.
Result<structural::PathCache> path_cache(const rdf::Dataset& shapes);

}  // namespace engine::compile
