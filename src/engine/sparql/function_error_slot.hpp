#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "engine/error.hpp"

namespace engine {

// Carries an Error out of the SPARQL extension functions of one query run, which can only
// return a term or nothing. Shared by the run and its functions; the lock is held only for one
// store, test or take, never while anything is evaluated.
class FunctionErrorSlot {
 public:
  static std::shared_ptr<FunctionErrorSlot> create() {
    return std::make_shared<FunctionErrorSlot>();
  }

  // A later store replaces an earlier error.
  void store(Error error);
  bool holds_error() const;
  // The held error, leaving the slot empty.
  std::optional<Error> take();

 private:
  mutable std::mutex mutex_;
  std::optional<Error> error_;
};

}  // namespace engine
