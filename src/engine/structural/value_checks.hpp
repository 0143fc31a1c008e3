#pragma once

#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "rdf/term.hpp"
#include "structural_model/iri.hpp"

// Checks that turn a term read from a shapes graph into an IRI or a string. The label names, in
// the message, what was being read.

namespace engine::constraints {

// The IRI text of an IRI term; "{label} requires an IRI" otherwise.
Result<std::string> named(rdf::TermView term, std::string_view label);
// The lexical form of an xsd:string literal (simple literals included); "sh:{label} requires an
// xsd:string" otherwise.
Result<std::string> string(rdf::TermView term, std::string_view label);

}  // namespace engine::constraints

namespace engine::structural {

// An IRI term whose text parses as an RFC 3987 IRI.
Result<shacl_structural_model::Iri> iri_value(rdf::Term term, std::string_view label);
// The IRI as an IRI term of the same text.
rdf::Term named_iri(const shacl_structural_model::Iri& iri);

}  // namespace engine::structural
