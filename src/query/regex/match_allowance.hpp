#pragma once

#include <cstddef>
#include <cstdint>

namespace query::regex {

// The matching work one call may do, counted in the regular-expression engine's own backtracking
// steps, never in time, so that the same input has the same outcome on every machine and under
// any load. A fixed part serves the call as a whole, and every text searched adds a part for each
// place a search of it can start from. Every search of the call draws on it; a search that finds
// it spent fails, and the call with it. One allowance serves one call on one thread.
class MatchAllowance {
 public:
  // A search gives each place it starts from this many steps first, and is charged that much
  // for it; a place that needs more is searched again on its own under larger limits. Ordinary
  // patterns take from one to a few dozen steps at a place.
  static constexpr std::uint32_t kFirstStepsPerPlace = 32;
  // A REPLACE may start from one place twice (again after an empty match), so twice the first
  // limit a place lets matching that never needs more draw nothing from the fixed part, however
  // long or many the texts are.
  static constexpr std::uint64_t kStepsPerPlace = 2 * kFirstStepsPerPlace;
  // A few seconds of backtracking: enough for a REGEX that backtracks millions of steps on each
  // of 300 rows, while backtracking at every place of long texts ends within seconds however
  // many texts there are.
  static constexpr std::uint64_t kFixedSteps = 4'000'000'000;

  MatchAllowance() = default;
  // An allowance whose fixed part is the given one rather than the engine's.
  explicit MatchAllowance(std::uint64_t fixed_steps) : remaining_(fixed_steps) {}
  MatchAllowance(const MatchAllowance&) = delete;
  MatchAllowance& operator=(const MatchAllowance&) = delete;

  // Adds the part of a text about to be searched: its bytes and its end are the places a search
  // can start from.
  void allow(std::size_t text_size) { remaining_ += kStepsPerPlace * (text_size + 1); }

  // Takes the steps; false, leaving nothing, when fewer remain.
  bool spend(std::uint64_t steps) {
    const bool enough = steps <= remaining_;
    remaining_ = enough ? remaining_ - steps : 0;
    return enough;
  }

  std::uint64_t remaining() const { return remaining_; }

 private:
  std::uint64_t remaining_ = kFixedSteps;
};

}  // namespace query::regex
