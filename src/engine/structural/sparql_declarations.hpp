#pragma once

#include <vector>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/sparql.hpp"

// Readers of the SPARQL declarations that shapes point to: SPARQL-based constraints, the
// validators of SPARQL-based components, prefix resources, and the query and message lists they
// share. They read the default graph of the shapes graph and check only what the model needs;
// the query texts are parsed when they are compiled.
namespace engine::structural {

// One sh:prefixes resource as read: its sh:declare entries and the resources it imports.
struct PrefixResource {
  rdf::Term resource;
  std::vector<shacl_structural_model::PrefixDeclaration> declarations;
  std::vector<rdf::Term> imports;
};

// The node's sh:message values; each must be a literal.
Result<std::vector<rdf::Term>> messages(const rdf::Dataset& graph, rdf::TermView node);
// The query text as given, with the sh:prefixes values of the node.
shacl_structural_model::SparqlQuery query(const rdf::Dataset& graph, rdf::TermView node,
                                          rdf::Term text);
// The query of the node's single sh:select.
Result<shacl_structural_model::SparqlQuery> select(const rdf::Dataset& graph, rdf::TermView node);
// An sh:sparql value of a shape.
Result<shacl_structural_model::SparqlConstraint> sparql_constraint(const rdf::Dataset& graph,
                                                                   rdf::TermView node);
// The sh:ask (ask set) or sh:select validator of a SPARQL-based component.
Result<shacl_structural_model::SparqlValidator> validator(const rdf::Dataset& graph,
                                                          rdf::TermView node, bool ask);
Result<PrefixResource> prefix_resource(const rdf::Dataset& graph, rdf::Term resource);

}  // namespace engine::structural
