#pragma once

#include <string>

#include "rdf/term.hpp"

namespace rdf {

// Appends the N-Triples form of a term: <iri>, _:label, or a quoted literal with its
// language tag or datatype. This is the one writer of term texts: N-Quads output, messages and
// query texts all go through it.
void write_term(std::string& out, TermView term);
std::string to_ntriples(TermView term);

// Appends one N-Quads line: the terms, the graph name unless it is the default graph, " .\n".
void write_quad(std::string& out, const QuadView& quad);

}  // namespace rdf
