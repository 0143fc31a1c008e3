#pragma once

#include <string_view>

namespace rdf {

// Whether the text has the shape every RDF syntax gives a language tag: letters, then any
// number of '-' and a run of letters and digits (the N-Triples LANGTAG rule, without '@').
bool is_language_tag(std::string_view text);

// Basic filtering of RFC 4647, as SPARQL's langMatches does it: the range "*" matches every
// non-empty tag, any other range the same tag or a tag that extends it after a hyphen, ignoring
// case (language tags are case-insensitive).
bool language_range_matches(std::string_view tag, std::string_view range);

}  // namespace rdf
