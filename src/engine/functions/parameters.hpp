#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "query/algebra.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/component.hpp"
#include "structural_model/iri.hpp"
#include "structural_model/parameter.hpp"

// The sh:parameter declarations of SHACL functions and SPARQL-based target types, and the
// variables they give the queries that use them.
namespace engine::functions {

// A parameter as a query sees it: argument or value i binds the variable of parameter i.
struct Parameter {
  shacl_structural_model::Iri path;
  // The local name of the path: the text after its last '#' or '/'.
  query::Variable variable;
  bool optional = false;
};

// The part of a parameter's path IRI after its last '#' or '/' (the whole text without either):
// the name of the variable the parameter binds.
std::string_view variable_name(std::string_view path);

// The node's sh:parameter declarations, in the order the graph lists them.
Result<std::vector<shacl_structural_model::Parameter>> read_parameters(const rdf::Dataset& graph,
                                                                       rdf::TermView node);

// The parameters in call order: by sh:order when every one has it, else by variable name.
Result<std::vector<Parameter>> lower_parameters(
    std::vector<shacl_structural_model::Parameter> parameters);

// Makes the variables visible in the query's projection, so that values substituted for them
// reach the pattern; a query without a projection gets one over its pattern's variables.
void project_bindings(query::Query& query, std::span<const query::Variable> variables);

}  // namespace engine::functions
