/*
 * Parses every sh:path object of the shapes graph once into a map keyed by the path term, stopping
 * at the first path that fails to parse.
 */
#include "engine/compile/path_cache.hpp"

#include <optional>
#include <string>
#include <utility>

#include "engine/graph/lookups.hpp"
#include "engine/path/path.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

Result<structural::PathCache> path_cache(const rdf::Dataset& shapes) {
  structural::PathCache cache;
  const std::string path_iri = graph::iri(rdf::vocab::kSh, "path");
  const std::optional<rdf::TermId> predicate = shapes.find(rdf::TermView::iri(path_iri));
  if (!predicate) return cache;
  std::optional<Error> failure;
  shapes.for_each({.p = *predicate}, [&](const rdf::QuadIds& quad) {
    // for_each cannot be stopped early, so after a failure the remaining quads are skipped here.
    if (failure) return;
    rdf::Term value(shapes.term(quad.o));
    // A path term shared by several shapes is parsed only on its first occurrence.
    if (cache.contains(value)) return;
    PathChain chain;
    auto parsed = Path::parse(shapes, value, chain);
    if (!parsed) {
      failure = std::move(parsed.error());
      return;
    }
    cache.emplace(std::move(value), std::move(*parsed));
  });
  if (failure) return fail(std::move(*failure));
  return cache;
}

}  // namespace engine::compile
