#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/functions/parameters.hpp"
#include "engine/pattern/pattern.hpp"
#include "engine/sparql/function_error_slot.hpp"
#include "engine/sparql/native_query.hpp"
#include "query/prepared_query.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine {

// One SPARQL-based SHACL function.
struct Function {
  NativeQuery query;
  std::vector<functions::Parameter> parameters;  // in call order
  // The variable whose first value a SELECT function returns; none for an ASK function.
  std::optional<query::Variable> result;
};

// The SHACL functions of a shapes graph by IRI, shared by reference by the compiled shapes and
// every query run that calls them; immutable, so threads share it freely. Calls nest: a
// function's query may call functions, down to a fixed depth.
class Functions {
 public:
  // Calls deeper than this fail rather than exhausting the stack.
  static constexpr std::uint32_t kMaxDepth = 64;

  // No functions at all.
  Functions() = default;

  // Every sh:SPARQLFunction of the shapes graph's default graph; the namespaces are the caller's
  // (prefix, namespace) pairs for the PREFIX lines of the function queries.
  static Result<Functions> compile(const rdf::Dataset& graph,
                                   std::span<const std::pair<std::string, std::string>> namespaces);

  bool empty() const { return !functions_ || functions_->empty(); }
  const Function* find(std::string_view iri) const;

  // A call from outside any query (a node expression): the function's value, or none when its
  // query gives none. Its searches, and those of the calls it makes, draw on the allowance.
  Result<std::optional<rdf::Term>> call(std::string_view iri,
                                        std::span<const rdf::TermView> arguments,
                                        const rdf::Dataset& dataset,
                                        MatchAllowance& allowance) const;

  // One extension function per SHACL function for a query run over `dataset`, each calling at
  // depth + 1 and parking its failures in the slot. The dataset and the allowance must outlive
  // the run.
  query::ExtensionFunctions evaluator(const rdf::Dataset& dataset, std::uint32_t depth,
                                      const std::shared_ptr<FunctionErrorSlot>& slot,
                                      MatchAllowance& allowance) const;

 private:
  using Map = rdf::HashMap<std::string, Function>;
  explicit Functions(std::shared_ptr<const Map> functions) : functions_(std::move(functions)) {}

  Result<std::optional<rdf::Term>> call_at(std::string_view iri,
                                           std::span<const rdf::TermView> arguments,
                                           const rdf::Dataset& dataset, std::uint32_t depth,
                                           MatchAllowance& allowance) const;

  std::shared_ptr<const Map> functions_;
};

}  // namespace engine
