#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "query/algebra.hpp"
#include "query/error.hpp"
#include "rdf/term.hpp"

namespace query {

// One solution: a value or nothing for each variable of its sequence, in the sequence's order.
// The views stay valid as long as the sequence that produced them lives.
struct Solution {
  std::vector<std::optional<rdf::TermView>> values;
};

template <typename T>
using Item = std::optional<std::expected<T, EvaluationError>>;

// A lazy sequence of solutions: each pull gives a solution, an evaluation error, or the end.
class Solutions {
 public:
  using Source = std::function<Item<Solution>()>;

  Solutions(std::vector<Variable> variables, Source source)
      : variables_(std::move(variables)), source_(std::move(source)) {}

  const std::vector<Variable>& variables() const { return variables_; }
  Item<Solution> next() { return source_(); }

 private:
  std::vector<Variable> variables_;
  Source source_;
};

// A lazy sequence of triples (graph always empty); the views live as long as the sequence.
class Triples {
 public:
  using Source = std::function<Item<rdf::QuadView>()>;

  explicit Triples(Source source) : source_(std::move(source)) {}
  Item<rdf::QuadView> next() { return source_(); }

 private:
  Source source_;
};

// What a query run gives: solutions (SELECT), a boolean (ASK) or triples (CONSTRUCT, DESCRIBE).
using QueryResults = std::variant<Solutions, bool, Triples>;

}  // namespace query
