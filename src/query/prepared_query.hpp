#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "query/algebra.hpp"
#include "query/error.hpp"
#include "query/results.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace query {

namespace plan {
struct Plan;
}

// A function registered by IRI: the argument terms in order give a term, or nothing, which
// counts as an expression error.
using ExtensionFunction =
    std::function<std::optional<rdf::Term>(std::span<const rdf::TermView> arguments)>;
using ExtensionFunctions = rdf::HashMap<std::string, ExtensionFunction>;

// A query parsed and optimised once. The plan is immutable and shared by every copy, so a copy
// is cheap and copies may run on several threads at once; each copy carries its own
// substitutions of terms for variables.
class PreparedQuery {
 public:
  explicit PreparedQuery(Query query);

  QueryForm form() const;

  // Gives `variable` the term in every solution of later runs of this copy; a later binding of
  // the same variable replaces the earlier one. Variables the query does not use are ignored.
  void bind(const Variable& variable, rdf::Term term);

  // Runs the query over the dataset's default graph and named graphs. The dataset and the
  // functions must outlive the results, which are produced as they are pulled.
  std::expected<QueryResults, EvaluationError> execute(
      const rdf::Dataset& dataset,
      std::shared_ptr<const ExtensionFunctions> functions = nullptr) const;

 private:
  using Binding = std::pair<std::uint32_t, rdf::Term>;  // a slot and its term
  static constexpr std::uint32_t kUnbound = std::numeric_limits<std::uint32_t>::max();

  std::shared_ptr<const plan::Plan> plan_;
  std::vector<Binding> bindings_;
  // Where each slot's binding sits in bindings_, so that a copy given many bindings finds the one
  // it replaces without a search; built once there are too many to search.
  std::vector<std::uint32_t> binding_of_slot_;
};

}  // namespace query
