#pragma once

#include "engine/error.hpp"
#include "engine/inference/rule_join.hpp"
#include "rdf/dataset.hpp"

// The two OWL RL rules that walk RDF lists, coded directly rather than as queries.
namespace engine::inference {

// owl:propertyChainAxiom: (x, P, z) when z is reached from x along the chain's properties.
Result<void> derive_property_chains(const rdf::Dataset& dataset, const Derived& out);

// owl:hasKey: (x, owl:sameAs, y) for two instances of the class that share a value of every key
// property; `same_as` is the id of owl:sameAs in the dataset.
Result<void> derive_keys(const rdf::Dataset& dataset, rdf::TermId same_as, const Derived& out);

}  // namespace engine::inference
