#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/constraints/constraint.hpp"
#include "engine/error.hpp"
#include "engine/path/path.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"
#include "structural_model/custom_component.hpp"
#include "structural_model/parameter.hpp"

namespace engine::components {

struct Parameter {
  shacl_structural_model::Parameter parameter;  // node, path and optional are read
  std::string variable;                         // the SPARQL variable bound to its values
};

// A SPARQL-based constraint component declared in a shapes graph.
struct Component {
  std::string iri;
  std::vector<Parameter> parameters;
  // The validator nodes present: node validator, property validator, generic validator.
  std::vector<rdf::Term> validators;
  std::optional<rdf::Term> node_validator;
  std::optional<rdf::Term> property_validator;
  std::optional<rdf::Term> validator;

  // Every declared component of the shapes graph, checked, in discovery (hash) order.
  static Result<std::vector<Component>> discover(const rdf::Dataset& shapes);

  // The parameter values a shape carries for this component; none when it lacks a required one.
  Result<std::optional<shacl_structural_model::CustomConstraint>> read_application(
      const rdf::Dataset& shapes, rdf::TermView shape) const;

  // One SPARQL constraint per combination of parameter values, the first parameter varying
  // slowest. `path` is the shape's path, none for a node shape.
  Result<std::vector<Constraint>> lower(const rdf::Dataset& shapes,
                                        shacl_structural_model::CustomConstraint application,
                                        const Path* path, sparql::NamespacePairs namespaces) const;
};

}  // namespace engine::components
