/*
 * Holds, as constants, the XML Schema datatype IRIs that SPARQL numeric and boolean literals take,
 * and the rdf:type and RDF collection IRIs that the keyword a and list syntax expand to. Inline
 * string_view constants share one definition across translation units.
 */
#pragma once

#include <string_view>

// IRIs the SPARQL grammar itself produces.
namespace query::vocabulary {

inline constexpr std::string_view kXsdInteger = "http://www.w3.org/2001/XMLSchema#integer";
inline constexpr std::string_view kXsdDecimal = "http://www.w3.org/2001/XMLSchema#decimal";
inline constexpr std::string_view kXsdDouble = "http://www.w3.org/2001/XMLSchema#double";
inline constexpr std::string_view kXsdBoolean = "http://www.w3.org/2001/XMLSchema#boolean";
inline constexpr std::string_view kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
inline constexpr std::string_view kRdfFirst = "http://www.w3.org/1999/02/22-rdf-syntax-ns#first";
inline constexpr std::string_view kRdfRest = "http://www.w3.org/1999/02/22-rdf-syntax-ns#rest";
inline constexpr std::string_view kRdfNil = "http://www.w3.org/1999/02/22-rdf-syntax-ns#nil";

}  // namespace query::vocabulary
