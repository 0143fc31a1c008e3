#pragma once

#include <cstdint>

#include "engine/error.hpp"

namespace engine {

// How much one call may put out.
struct OutputLimits {
  std::uint64_t triples = 10'000'000;                 // of the report graph
  std::uint64_t text_bytes = std::uint64_t{1} << 30;  // of the report text and the warnings
};

// Counts what one validation or expansion puts out, as it grows: the triples the report graph
// receives (the report node, results, details and copied descriptions) and the bytes of the report
// text and the warnings. A result's details may repeat one evaluation at every path that reaches
// it, and a blank node's description in the text repeats a shared node at every path, so an input
// of a few hundred bytes could otherwise ask for gigabytes. Past a limit the call fails with
// "Validation report too large: ...". The counts are of output, never of time, so every machine
// stops at the same point.
class OutputBound {
 public:
  explicit OutputBound(OutputLimits limits = {}) : limits_(limits) {}

  // Counts triples about to go into the report graph; fails when they would pass the limit.
  Result<void> add_triples(std::uint64_t count);
  // Counts bytes about to go into the report text or the warnings.
  Result<void> add_text(std::uint64_t bytes);

  // Terms are rendered for the text before they are written into it, and a rendering may grow
  // large: renderings are counted apart, against the same limit, so that building one stops as
  // soon as it could not fit. Every rendering ends up in the text at least once, so this refuses
  // nothing the text count lets through.
  std::uint64_t rendering_room() const { return limits_.text_bytes - rendered_bytes_; }
  Result<void> add_rendered(std::uint64_t bytes);

  // The error of a text past the limit.
  Error text_too_large() const;

 private:
  OutputLimits limits_;
  std::uint64_t triples_ = 0;
  std::uint64_t text_bytes_ = 0;
  std::uint64_t rendered_bytes_ = 0;
};

}  // namespace engine
