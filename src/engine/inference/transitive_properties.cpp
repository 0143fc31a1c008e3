/*
 * Closes each property that the default graph types as owl:TransitiveProperty (via `type_` and
 * `transitive_property_`) over its own default-graph triples, hands every reachable pair to `out`
 * and keeps those pairs as sorted keys. On a later iteration, closed() checks the property's new
 * triples against those keys, and the closure is redone only when one of them was not among the
 * pairs written.
 */
#include "engine/inference/transitive_properties.hpp"

#include <algorithm>

#include "engine/inference/reachability.hpp"

namespace engine::inference {

namespace {

using rdf::TermId;

// The subject fills the high 32 bits and the object the low ones; e.g. subject 3, object 5 gives
// 3·2^32+5, so sorted keys order by subject, then object.
std::uint64_t pair_key(TermId subject, TermId object) {
  return (std::uint64_t{subject} << 32) | object;
}

}  // namespace

bool TransitiveProperties::closed(TermId property, const Delta& delta) const {
  const auto found = closures_.find(property);
  // A property never closed before has no keys and must be closed now.
  if (found == closures_.end()) return false;
  const std::vector<std::uint64_t>& closure = found->second;
  return std::ranges::all_of(delta.range(property, rdf::kAny), [&](const Delta::Entry& entry) {
    // A Delta entry holds predicate, object and subject in that order; a property with no new
    // triple passes all_of and stays closed.
    return std::ranges::binary_search(closure, pair_key(entry[2], entry[1]));
  });
}

void TransitiveProperties::derive(const rdf::Dataset& dataset, const Delta* delta,
                                  const Derived& out) {
  std::vector<TermId> properties;
  dataset.for_each({rdf::kAny, type_, transitive_property_, rdf::kDefaultGraph},
                   [&](const rdf::QuadIds& q) { properties.push_back(q.s); });
  std::vector<Edge> edges;
  for (TermId property : properties) {
    if (delta != nullptr && closed(property, *delta)) continue;
    edges.clear();
    dataset.for_each({rdf::kAny, property, rdf::kAny, rdf::kDefaultGraph},
                     [&](const rdf::QuadIds& q) { edges.emplace_back(q.s, q.o); });
    std::vector<std::uint64_t>& closure = closures_[property];
    // The old pairs are dropped, since the new closure covers them and closed() needs exactly the
    // last one.
    closure.clear();
    for_each_reachable_pair(edges, [&](TermId subject, TermId object) {
      closure.push_back(pair_key(subject, object));
      out(subject, property, object);
    });
    // closed() binary-searches these keys, so they must end sorted.
    std::ranges::sort(closure);
  }
}

}  // namespace engine::inference
