/*
 * Implements preparing and running a NativeQuery. Construction redirects the query's REGEX and
 * REPLACE calls once. prepare gives a run an error slot and extension functions only when the
 * query needs them. execute binds the run's values, runs the prepared query and turns a parked
 * function error into the run's result. Solution and triple streams are wrapped so errors parked
 * while they are pulled are noticed.
 */
#include "engine/sparql/native_query.hpp"

#include <variant>

#include "engine/functions/functions.hpp"
#include "engine/sparql/checked_results.hpp"

namespace engine {

namespace {

query::Query redirected(query::Query query, RegexFunctions& regex) {
  regex.pattern(query.pattern);
  return query;
}

// Solutions and triples are checked against the slot as they are pulled; an ASK answer is
// complete already.
query::QueryResults checked(query::QueryResults results,
                            const std::shared_ptr<FunctionErrorSlot>& slot) {
  if (auto* solutions = std::get_if<query::Solutions>(&results)) {
    std::vector<query::Variable> variables = solutions->variables();
    return query::Solutions(std::move(variables), CheckedSolutions(std::move(*solutions), slot));
  }
  if (auto* triples = std::get_if<query::Triples>(&results)) {
    return query::Triples(CheckedTriples(std::move(*triples), slot));
  }
  return results;
}

}  // namespace

Result<query::QueryResults> NativeBound::execute() && {
  for (auto& [variable, term] : bindings_) prepared_.bind(variable, std::move(term));
  auto results = prepared_.execute(*dataset_, functions_);
  if (!results) return fail(Error::query(std::move(results.error())));
  if (!error_slot_) return std::move(*results);
  // An error parked during execution wins over the results, which are dropped.
  if (auto error = error_slot_->take()) return fail(std::move(*error));
  return checked(std::move(*results), error_slot_);
}

// regex_ is declared before query_ and prepared_, so it exists when redirected uses it, and
// prepared_ is planned from the already rewritten query_.
NativeQuery::NativeQuery(query::Query query)
    : query_(redirected(std::move(query), regex_)), prepared_(query_) {}

NativeBound NativeQuery::prepare(const Functions& functions, const rdf::Dataset& dataset,
                                 MatchAllowance& allowance) const {
  if (functions.empty() && !regex_.uses_regex)
    return NativeBound(prepared_, nullptr, nullptr, dataset);
  auto slot = FunctionErrorSlot::create();
  query::ExtensionFunctions registered;
  if (!functions.empty()) registered = functions.evaluator(dataset, 0, slot, allowance);
  return prepare_with(std::move(registered), std::move(slot), dataset, allowance);
}

NativeBound NativeQuery::prepare_with(query::ExtensionFunctions functions,
                                      std::shared_ptr<FunctionErrorSlot> error_slot,
                                      const rdf::Dataset& dataset,
                                      MatchAllowance& allowance) const {
  regex_.register_functions(functions, error_slot, allowance);
  return NativeBound(prepared_,
                     std::make_shared<const query::ExtensionFunctions>(std::move(functions)),
                     std::move(error_slot), dataset);
}

}  // namespace engine
