#pragma once

#include <string_view>

namespace rdf {

// Whether the UTF-8 text is an XML 1.0 (fifth edition) NCName: a Name without ':'.
bool is_xml_ncname(std::string_view text);

// Whether every byte is XML white space (space, tab, carriage return, line feed).
bool is_xml_whitespace(std::string_view text);

}  // namespace rdf

namespace rdf {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The separator between namespace URI, local name and prefix in the names expat reports when it
// processes namespaces with triplets.
inline constexpr char kXmlNameSeparator = '\x01';

// An element or attribute name as expat reports it: a name without namespace has only `local`,
// one in the default namespace has no `prefix`.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  std::string_view prefix;
};

XmlName split_xml_name(std::string_view reported);

}  // namespace rdf
