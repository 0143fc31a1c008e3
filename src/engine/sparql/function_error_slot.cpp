/*
 * Implements the slot's store, test and take, each under the one mutex. take empties the slot in
 * the same locked step, so a stored error is taken once.
 */
#include "engine/sparql/function_error_slot.hpp"

#include <utility>

namespace engine {

void FunctionErrorSlot::store(Error error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

bool FunctionErrorSlot::holds_error() const {
  std::lock_guard lock(mutex_);
  return error_.has_value();
}

std::optional<Error> FunctionErrorSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(error_, std::nullopt);
}

}  // namespace engine
