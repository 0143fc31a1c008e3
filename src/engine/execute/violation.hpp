#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rdf/term.hpp"

namespace engine {

// One validation result before it is written into the report.
struct Violation {
  rdf::Term focus;
  std::optional<rdf::Term> value{};
  // The source shape's path, or what a constraint put in its place.
  std::optional<rdf::Term> path{};
  std::optional<rdf::Term> source_constraint{};
  std::string component;  // the full IRI of the constraint component
  std::string message{};  // a single message text; empty for none
  std::vector<Violation> details{};
  std::optional<std::vector<rdf::Term>> messages{};  // replace the shape's sh:message values
  std::size_t shape;                                 // the source shape's index
};

}  // namespace engine
