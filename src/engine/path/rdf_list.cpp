/*
 * Walks an RDF collection cell by cell from head until rdf:nil, collecting each cell's rdf:first
 * value in order. Each cell is checked before it is read; the first bad cell ends the walk with an
 * Invalid error.
 */
#include "engine/path/rdf_list.hpp"

#include "engine/graph/lookups.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::path {

Result<std::vector<rdf::Term>> rdf_list(const rdf::Dataset& dataset, rdf::TermView head) {
  std::vector<rdf::Term> members;
  rdf::HashSet<rdf::Term> visited;
  rdf::Term cell(head);
  // Only the IRI rdf:nil ends the list; a blank node or literal never does.
  while (!(cell.is_iri() && cell.value() == rdf::vocab::kRdfNil)) {
    // graph::subject refuses a cell that cannot be a subject, such as a literal.
    VB_TRY(graph::subject(cell));
    // A cell reached twice means rdf:rest loops, which would otherwise never reach rdf:nil.
    if (!visited.insert(cell).second) {
      return fail(Error::invalid("Cyclic RDF list at " + rdf::to_ntriples(cell)));
    }
    std::vector<rdf::Term> first = graph::objects(dataset, cell, rdf::vocab::kRdfFirst);
    std::vector<rdf::Term> rest = graph::objects(dataset, cell, rdf::vocab::kRdfRest);
    // A missing or repeated rdf:first or rdf:rest makes the list ambiguous, so it is refused.
    if (first.size() != 1 || rest.size() != 1) {
      return fail(Error::invalid("Malformed RDF list at " + rdf::to_ntriples(cell)));
    }
    members.push_back(std::move(first.front()));
    cell = std::move(rest.front());
  }
  return members;
}

}  // namespace engine::path
