#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rdf/hash_table.hpp"
#include "rdf/xml_name.hpp"

namespace rdf {

// Writes a sequence of XML events in Exclusive XML Canonicalization form (without comments), the
// lexical form of rdf:XMLLiteral values: a namespace is declared on the first output element that
// visibly uses it, attributes are sorted, empty elements get an end tag and text is escaped.
class CanonicalXmlWriter {
 public:
  using Attribute = std::pair<XmlName, std::string_view>;

  void start_element(XmlName name, std::span<const Attribute> attributes);
  void end_element();
  void text(std::string_view text);
  void processing_instruction(std::string_view target, std::string_view data);

  // The text written so far; the writer starts afresh.
  std::string take();

 private:
  struct Declaration {
    std::string prefix;
    std::string ns;
  };
  struct OpenElement {
    std::string qualified_name;
    std::size_t declarations_before;  // size of declared_ when the element opened
  };

  // The namespace that output ancestors declared for a prefix, or nullptr.
  const std::string* declared_namespace(std::string_view prefix) const;
  void collect_declaration(std::string_view prefix, std::string_view ns,
                           std::vector<Declaration>& out, HashSet<std::string_view>& pending) const;

  std::string out_;
  // The prefixes that open output elements declared, in order, and for each prefix the stack of
  // its namespaces: a lookup costs the same however many declarations are in scope.
  std::vector<std::string> declared_;
  HashMap<std::string, std::vector<std::string>> in_scope_;
  std::vector<OpenElement> open_;
};

}  // namespace rdf
