#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/output_bound.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

// (prefix, namespace) pairs, tried in order; duplicates and empty prefixes are allowed.
using Namespaces = std::vector<std::pair<std::string, std::string>>;

// The graph name that describes a blank node last of all: triples inferred by the engine.
inline constexpr std::string_view kInferenceGraph = "urn:vexilo:inference";

// Renders terms for the human-readable report text: IRIs compacted with a namespace list,
// literals quoted N-Triples style, blank nodes written inline as "[ p v ; q w ]" from the graph
// that describes them. One Display serves one validation run; it only reads its datasets, and
// counts what it renders against the run's output bound.
struct Display {
  enum class Side { Data = 0, Shapes = 1 };

  Namespaces shapes_namespaces{};
  Namespaces data_namespaces{};
  const rdf::Dataset& data;
  const rdf::Dataset& shapes;
  OutputBound& output;

  // A term of one side; a blank node is described from the side's best graph for it: the
  // default graph, then named graphs by their text, the inference graph last. Fails when the
  // text would not fit in what the output bound has left for renderings.
  Result<std::string> term(rdf::TermView term, Side side) const;

  // A term with a given dataset, describing graph (kDefaultGraph for the default graph) and
  // namespace list. Descriptions stop at 20 nested blank nodes and at cycles with "[ ... ]".
  // A description repeats a blank node at every path that reaches it, so a small graph may
  // describe a node in a text exponentially long: nothing is returned once the text would be
  // longer than `max_bytes`, and building it stops there.
  static std::optional<std::string> inner(
      rdf::TermView term, const rdf::Dataset& dataset, rdf::TermId graph,
      const Namespaces& namespaces,
      std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

  // "prefix:rest" with the longest namespace whose rest is made of letters, digits and "_-.:",
  // the smallest text among namespaces of that length; "<iri>" when none fits.
  static std::string iri_in(std::string_view iri, const Namespaces& namespaces);
};

}  // namespace engine
