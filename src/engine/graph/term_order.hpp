#pragma once

#include <string>
#include <vector>

#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

// The one stable order of terms that reaches callers: byte order of N-Triples texts, in which a
// literal typed xsd:string explicitly has the text of the simple literal. Literals come first,
// then IRIs, then blank nodes.
namespace engine {

// Whether a comes before b in that order; neither text is built.
bool text_less(rdf::TermView a, rdf::TermView b);

void sort_by_text(std::vector<rdf::Term>& terms);
void sort_by_text(std::vector<rdf::TermId>& ids, const rdf::Dataset& dataset);

}  // namespace engine
