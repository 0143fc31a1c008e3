#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rdf/term.hpp"
#include "rdf/xsd/datatype.hpp"

namespace engine::value {

// The sh:datatype test of one datatype, its IRI looked up once: for a constraint tested against
// every value node of a run.
class DatatypeTest {
 public:
  explicit DatatypeTest(std::string_view required);
  bool operator()(rdf::TermView term) const;
  const std::string& iri() const { return required_; }

 private:
  std::string required_;
  bool any_literal_;
  std::optional<rdf::xsd::Datatype> known_;
};

// Whether a term satisfies an sh:datatype constraint: a literal whose datatype is exactly the
// required one and, for the XSD datatypes with a lexical rule, whose lexical form is valid.
// rdfs:Literal and rdfs:Datatype accept every literal. Never fails.
bool datatype(rdf::TermView term, std::string_view required);

// The text of a term: an IRI's text, a literal's lexical form; none for a blank node.
std::optional<std::string_view> lexical(rdf::TermView term);

}  // namespace engine::value
