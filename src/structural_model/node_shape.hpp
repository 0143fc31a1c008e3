#pragma once

#include <optional>
#include <vector>

#include "rdf/term.hpp"
#include "structural_model/component.hpp"
#include "structural_model/rule.hpp"
#include "structural_model/severity.hpp"
#include "structural_model/target.hpp"

namespace shacl_structural_model {

// A shape node without sh:path.
struct NodeShape {
  rdf::Term id;
  std::vector<Target> targets;
  std::vector<Component> components;
  std::vector<rdf::Term> properties;
  Severity severity;
  std::vector<rdf::Term> messages;
  std::vector<ShaclRule> rules;
  std::optional<rdf::Term> order;  // the sh:order value as it stands in the graph
  bool deactivated = false;

  friend bool operator==(const NodeShape&, const NodeShape&) = default;
};

}  // namespace shacl_structural_model
