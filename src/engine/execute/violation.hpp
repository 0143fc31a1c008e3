#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rdf/term.hpp"

namespace engine {

struct Violation;

// The results of a nested evaluation that a result carries, shared rather than copied: an
// evaluation remembered and reused at every place that reaches it hands out the same details,
// so a result's tree takes the memory of the evaluations that were made, not of every path
// through them (a diamond of sh:node references has 2^n paths to its last shape).
class Details {
 public:
  Details() = default;
  explicit Details(std::vector<Violation> results);

  bool empty() const { return !results_; }
  std::span<const Violation> results() const;

 private:
  std::shared_ptr<const std::vector<Violation>> results_;  // none when there are no results
};

// One validation result before it is written into the report.
struct Violation {
  rdf::Term focus;
  std::optional<rdf::Term> value{};
  // The source shape's path, or what a constraint put in its place.
  std::optional<rdf::Term> path{};
  std::optional<rdf::Term> source_constraint{};
  std::string component;  // the full IRI of the constraint component
  std::string message{};  // a single message text; empty for none
  Details details{};
  std::optional<std::vector<rdf::Term>> messages{};  // replace the shape's sh:message values
  std::size_t shape;                                 // the source shape's index
};

inline Details::Details(std::vector<Violation> results) {
  if (!results.empty()) {
    results_ = std::make_shared<const std::vector<Violation>>(std::move(results));
  }
}

inline std::span<const Violation> Details::results() const {
  if (!results_) return {};
  return *results_;
}

}  // namespace engine
