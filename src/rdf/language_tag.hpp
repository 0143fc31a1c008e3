#pragma once

#include <string_view>

namespace rdf {

// Whether the text has the shape every RDF syntax gives a language tag: letters, then any
// number of '-' and a run of letters and digits (the N-Triples LANGTAG rule, without '@').
bool is_language_tag(std::string_view text);

}  // namespace rdf
