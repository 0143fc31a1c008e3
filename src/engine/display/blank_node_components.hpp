#pragma once

#include <cstddef>
#include <cstdint>

#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace engine {

// The strongly connected components of the blank nodes around one root, linked by the triples of
// one graph whose object is a blank node. Only nodes fewer than `radius` links from the root have
// their links followed; nodes exactly `radius` links away are included as leaves.
//
// Two blank nodes share a component exactly when each reaches the other within that region, which
// is what tells a renderer whether a node's text can depend on the ancestors being rendered.
class BlankNodeComponents {
 public:
  BlankNodeComponents(const rdf::Dataset& dataset, rdf::TermId graph, rdf::TermId root,
                      std::size_t radius);

  static constexpr std::uint32_t kOutside = UINT32_MAX;

  // The component of a node of the region, or kOutside.
  std::uint32_t component(rdf::TermId node) const;

 private:
  rdf::HashMap<rdf::TermId, std::uint32_t> component_;
};

}  // namespace engine
