#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/pattern/pattern.hpp"
#include "engine/sparql/function_error_slot.hpp"
#include "engine/sparql_regex/regex_functions.hpp"
#include "query/algebra.hpp"
#include "query/prepared_query.hpp"
#include "query/results.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

class Functions;

// One run of a NativeQuery over one dataset. The dataset, and the functions the run was
// prepared with, must outlive the results.
class NativeBound {
 public:
  // Gives the variable this term in every solution; a later term for the same variable wins.
  void bind(query::Variable variable, rdf::Term term) {
    bindings_.emplace_back(std::move(variable), std::move(term));
  }

  // Runs the query. An error parked by an extension function during execution is returned
  // itself, with its own kind; one parked while solutions or triples are pulled ends the sequence
  // as an evaluation error that displays as the parked error.
  Result<query::QueryResults> execute() &&;

  // Whether the run registers extension functions that can park errors.
  bool has_error_slot() const { return error_slot_ != nullptr; }

 private:
  friend class NativeQuery;
  NativeBound(query::PreparedQuery prepared,
              std::shared_ptr<const query::ExtensionFunctions> functions,
              std::shared_ptr<FunctionErrorSlot> error_slot, const rdf::Dataset& dataset)
      : prepared_(std::move(prepared)),
        functions_(std::move(functions)),
        error_slot_(std::move(error_slot)),
        dataset_(&dataset) {}

  query::PreparedQuery prepared_;
  std::shared_ptr<const query::ExtensionFunctions> functions_;
  std::shared_ptr<FunctionErrorSlot> error_slot_;
  std::vector<std::pair<query::Variable, rdf::Term>> bindings_;
  const rdf::Dataset* dataset_;
};

// A SPARQL query taken from a shapes graph (or given to the query function), parsed and planned
// once with its REGEX and REPLACE calls redirected to the engine's own functions. Immutable and
// shared by every run, on any thread; only its pattern cache changes.
class NativeQuery {
 public:
  explicit NativeQuery(query::Query query);

  // A run over the dataset with the SHACL functions and the internal REGEX and REPLACE
  // functions registered. A query that needs neither gets no error slot. SHACL functions called
  // during the run query the same dataset. The searches of REGEX and REPLACE draw on the
  // allowance of the call the run belongs to, which must outlive the results.
  NativeBound prepare(const Functions& functions, const rdf::Dataset& dataset,
                      MatchAllowance& allowance) const;
  // A run with the given extension functions plus REGEX and REPLACE, all parking their errors
  // in the given slot.
  NativeBound prepare_with(query::ExtensionFunctions functions,
                           std::shared_ptr<FunctionErrorSlot> error_slot,
                           const rdf::Dataset& dataset, MatchAllowance& allowance) const;

  // The query as rewritten.
  const query::Query& query() const { return query_; }
  bool uses_regex() const { return regex_.uses_regex; }
  const sparql_regex::PatternCache& pattern_cache() const { return *regex_.cache; }

 private:
  RegexFunctions regex_;
  query::Query query_;
  query::PreparedQuery prepared_;
};

}  // namespace engine
