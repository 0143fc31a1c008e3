#pragma once

#include <cstdint>
#include <vector>

#include "engine/inference/delta.hpp"
#include "engine/inference/rule_join.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace engine::inference {

// owl:TransitiveProperty kept as the closure of each such property, in place of the rule that
// joins two of its triples into a third. As a join that rule finds each triple of a chain's
// closure once for every link between its ends, so a chain of n links cost n^3; here each
// property's triples are closed over their graph at once, in time that follows the triples
// written, and closed again only when triples that the closure did not write join them.
class TransitiveProperties {
 public:
  TransitiveProperties(rdf::TermId type, rdf::TermId transitive_property)
      : type_(type), transitive_property_(transitive_property) {}

  // Derives, from the dataset at the start of an iteration, every triple of the closure of each
  // transitive property that the dataset lacks. `delta` holds the triples the last iteration
  // added; none means all of the dataset is new.
  void derive(const rdf::Dataset& dataset, const Delta* delta, const Derived& out);

 private:
  bool closed(rdf::TermId property, const Delta& delta) const;

  rdf::TermId type_;
  rdf::TermId transitive_property_;
  // Per property: the pairs of its last closure, subject and object in one sorted number each.
  // Every one of them is in the dataset from the next iteration on, so a new triple of the
  // property that is not among them came from another rule.
  rdf::HashMap<rdf::TermId, std::vector<std::uint64_t>> closures_;
};

}  // namespace engine::inference
