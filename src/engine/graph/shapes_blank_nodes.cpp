#include "engine/graph/shapes_blank_nodes.hpp"

#include <cstdio>
#include <random>

namespace engine::graph {

ShapesBlankNodes::ShapesBlankNodes() {
  std::random_device source;
  prefix_ = (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

rdf::Term ShapesBlankNodes::in_data(rdf::TermView term, const rdf::Dataset& data) {
  if (!term.is_blank()) return rdf::Term(term);
  auto [entry, inserted] = labels_.try_emplace(std::string(term.value));
  if (!inserted) return entry->second;
  // A letter and sixteen hex digits: no other maker of fresh labels starts its labels so.
  char label[48];
  for (;;) {
    std::snprintf(label, sizeof label, "s%016llxn%llu", static_cast<unsigned long long>(prefix_),
                  static_cast<unsigned long long>(counter_++));
    if (!data.find(rdf::TermView::blank(label))) break;
  }
  entry->second = rdf::Term::blank(label);
  return entry->second;
}

rdf::TermId ShapesBlankNodes::intern(rdf::TermView term, rdf::Dataset& data) {
  return term.is_blank() ? data.intern(in_data(term, data)) : data.intern(term);
}

}  // namespace engine::graph
