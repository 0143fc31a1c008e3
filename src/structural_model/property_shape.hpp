#pragma once

#include <optional>
#include <vector>

#include "rdf/term.hpp"
#include "structural_model/component.hpp"
#include "structural_model/path.hpp"
#include "structural_model/rule.hpp"
#include "structural_model/severity.hpp"
#include "structural_model/target.hpp"

namespace shacl_structural_model {

// A shape node with sh:path.
struct PropertyShape {
  rdf::Term id;
  ShaclPath path;
  std::optional<rdf::Term> path_term;  // the sh:path value itself; the shape reader always sets it
  std::vector<Target> targets;
  std::vector<Component> components;
  std::vector<rdf::Term> properties;
  Severity severity;
  std::vector<rdf::Term> names;
  std::vector<rdf::Term> descriptions;
  std::optional<rdf::Term> order;
  std::optional<rdf::Term> reserved_term;  // nothing sets or reads it
  std::vector<rdf::Term> messages;
  std::vector<ShaclRule> rules;
  bool deactivated = false;

  friend bool operator==(const PropertyShape&, const PropertyShape&) = default;
};

}  // namespace shacl_structural_model
