#pragma once

#include <optional>
#include <string_view>

#include "rdf/term.hpp"

namespace engine::value {

// Whether a term satisfies an sh:datatype constraint: a literal whose datatype is exactly the
// required one and, for the XSD datatypes with a lexical rule, whose lexical form is valid.
// rdfs:Literal and rdfs:Datatype accept every literal. Never fails.
bool datatype(rdf::TermView term, std::string_view required);

// The text of a term: an IRI's text, a literal's lexical form; none for a blank node.
std::optional<std::string_view> lexical(rdf::TermView term);

}  // namespace engine::value
