/*
 * Finds quads whose predicate is one of five boolean SHACL parameters and whose object is
 * "1"^^xsd:boolean, keeps a copy of the dataset, and gives each such quad "false"^^xsd:boolean as
 * its object instead.
 */
#include "engine/compile/numeric_booleans.hpp"

#include <vector>

#include "engine/graph/lookups.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

std::optional<rdf::Dataset> rewrite_numeric_booleans(rdf::Dataset& shapes) {
  const std::optional<rdf::TermId> one =
      shapes.find(rdf::TermView::typed("1", rdf::vocab::kXsdBoolean));
  // A literal that was never interned cannot occur in any quad, so no predicate needs scanning.
  if (!one) return std::nullopt;
  // Matches are collected first and changed afterwards, so the dataset is not modified while
  // for_each walks it.
  std::vector<rdf::QuadIds> rewritten;
  for (const char* name :
       {"closed", "uniqueLang", "deactivated", "qualifiedValueShapesDisjoint", "optional"}) {
    const std::string predicate_text = graph::iri(rdf::vocab::kSh, name);
    const std::optional<rdf::TermId> predicate = shapes.find(rdf::TermView::iri(predicate_text));
    if (!predicate) continue;
    shapes.for_each({.p = *predicate, .o = *one},
                    [&](const rdf::QuadIds& quad) { rewritten.push_back(quad); });
  }
  if (rewritten.empty()) return std::nullopt;
  // The copy is taken after a match is known and before the first change.
  std::optional<rdf::Dataset> original(shapes);
  const rdf::TermId no = shapes.intern(rdf::TermView::typed("false", rdf::vocab::kXsdBoolean));
  for (rdf::QuadIds& quad : rewritten) {
    shapes.erase(quad);
    quad.o = no;
    shapes.insert(quad);
  }
  return original;
}

}  // namespace engine::compile
