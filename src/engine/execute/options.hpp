#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

// The settings of one validation or rule expansion; the caller supplies every field.
struct Options {
  std::vector<rdf::Term> focus_nodes;  // non-empty: restricts (or, with use_shapes, replaces)
  std::vector<rdf::Term> use_shapes;   // non-empty: only these shapes are walked
  std::vector<std::pair<std::string, std::string>> namespaces;  // for data terms in the text
  std::uint64_t max_rule_iterations = 0;
  std::uint64_t max_validation_depth = 0;
  bool iterate_rules = false;
  bool allow_infos = false;
  bool allow_warnings = false;
  bool abort_on_first = false;
};

struct ValidationOutcome {
  bool conforms = true;
  rdf::Dataset report;
  std::string text;
  std::vector<std::string> warnings;
};

}  // namespace engine
