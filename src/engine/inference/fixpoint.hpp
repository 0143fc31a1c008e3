#pragma once

#include <cstdint>

#include "engine/error.hpp"
#include "rdf/dataset.hpp"

namespace engine::inference {

enum class RuleSet : std::uint8_t { Rdfs, OwlRl, Both };

// How each iteration runs the rules: joined only where they touch the last iteration's new
// triples, or over the whole dataset every time. Both reach the same triples; the second is the
// plain definition, kept to check the first against.
enum class Strategy : std::uint8_t { SemiNaive, Naive };

// Runs the axioms, resource typing and the rules of the rule set to a fixpoint over the default
// graph of `dataset`, inserting each iteration's new triples in one batch.
Result<void> saturate(rdf::Dataset& dataset, RuleSet rules,
                      Strategy strategy = Strategy::SemiNaive);

}  // namespace engine::inference
