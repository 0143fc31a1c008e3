/*
 * Answers what lowering a constraint needs to know about neighbouring shapes: a referenced shape's
 * index, the qualified value shapes of sibling property shapes, and the predicates a closed shape
 * admits. All three read the shapes dataset through graph lookups. The first two rely on the
 * ShapeIndex being complete and fail on a shape missing from it.
 */
#include "engine/constraints/shape_relations.hpp"

#include <algorithm>
#include <string>

#include "engine/graph/lookups.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::constraints {

Result<std::size_t> resolve(const ShapeIndex& index, const rdf::Term& shape) {
  const auto found = index.find(shape);
  if (found == index.end()) {
    // For example, a reference to a node that has no index fails with "Unknown shape " followed by
    // the term in N-Triples.
    return fail(Error::invalid("Unknown shape " + rdf::to_ntriples(shape)));
  }
  return found->second;
}

Result<std::vector<std::size_t>> qualified_siblings(const rdf::Dataset& shapes,
                                                    rdf::TermView property, const rdf::Term& own,
                                                    const ShapeIndex& index) {
  // A set, so a sibling shape reached through several parents is counted once.
  rdf::HashSet<std::size_t> found;
  const std::string has_property = graph::iri(rdf::vocab::kSh, "property");
  for (const rdf::Term& parent : graph::subjects(shapes, has_property, property)) {
    for (const rdf::Term& sibling : graph::values(shapes, parent, "property")) {
      for (const rdf::Term& shape : graph::values(shapes, sibling, "qualifiedValueShape")) {
        // The comparison is by term, so a sibling using the same shape as own is skipped as well.
        if (shape == own) continue;
        auto resolved = VB_TRY(resolve(index, shape));
        found.insert(resolved);
      }
    }
  }
  // Sorted so that the compiled form is the same in every run.
  std::vector<std::size_t> siblings(found.begin(), found.end());
  std::ranges::sort(siblings);
  return siblings;
}

Result<rdf::HashSet<rdf::Term>> closed_predicates(
    const rdf::Dataset& shapes, rdf::TermView shape,
    const std::vector<shacl_structural_model::Iri>& ignored) {
  rdf::HashSet<rdf::Term> allowed;
  for (const auto& iri : ignored) allowed.insert(structural::named_iri(iri));
  for (const rdf::Term& property : graph::values(shapes, shape, "property")) {
    auto path = VB_TRY(graph::one(shapes, property, "path"));
    // Paths that are not IRIs add nothing to the allowed predicates.
    if (path && path->is_iri()) allowed.insert(std::move(*path));
  }
  return allowed;
}

}  // namespace engine::constraints
