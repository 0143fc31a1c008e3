#pragma once

#include <memory>

#include "engine/error.hpp"
#include "engine/sparql/function_error_slot.hpp"
#include "query/results.hpp"

namespace engine {

// A result sequence that looks into its run's error slot after every pull, the last pull
// included: a parked error replaces the item pulled with it, as an evaluation error that
// displays as the parked error, and ends the sequence.
template <typename Item, typename Sequence>
class Checked {
 public:
  Checked(Sequence inner, std::shared_ptr<FunctionErrorSlot> error_slot)
      : inner_(std::make_shared<Sequence>(std::move(inner))), error_slot_(std::move(error_slot)) {}

  query::Item<Item> operator()() {
    if (finished_) return std::nullopt;
    query::Item<Item> item = inner_->next();
    if (auto error = error_slot_->take()) {
      finished_ = true;
      return std::unexpected(
          query::EvaluationError::wrap(std::make_shared<const Error>(std::move(*error))));
    }
    if (!item) finished_ = true;
    return item;
  }

 private:
  // Shared so that the sequence, kept in a copyable function, need not be copied.
  std::shared_ptr<Sequence> inner_;
  std::shared_ptr<FunctionErrorSlot> error_slot_;
  bool finished_ = false;
};

using CheckedSolutions = Checked<query::Solution, query::Solutions>;
using CheckedTriples = Checked<rdf::QuadView, query::Triples>;

}  // namespace engine
