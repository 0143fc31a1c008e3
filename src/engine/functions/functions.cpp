// Calls of SHACL functions, directly and from inside query runs.
#include "engine/functions/functions.hpp"

#include <algorithm>
#include <variant>

#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

// Arguments fill the parameters in order, and every parameter left unfilled must be optional. For
// example, with three parameters where only the last is optional, two arguments fit, while one or
// four do not.
bool arity_fits(const Function& function, std::size_t given) {
  const auto& parameters = function.parameters;
  if (given > parameters.size()) return false;
  return std::all_of(parameters.begin() + static_cast<std::ptrdiff_t>(given), parameters.end(),
                     [](const functions::Parameter& p) { return p.optional; });
}

// An xsd:boolean literal whose lexical form is "true" or "false".
rdf::Term boolean_literal(bool value) {
  return rdf::Term::typed(value ? "true" : "false", std::string(rdf::vocab::kXsdBoolean));
}

// A SELECT function's value: its result variable in the first solution only.
Result<std::optional<rdf::Term>> first_value(query::Solutions& solutions,
                                             const std::optional<query::Variable>& result) {
  // A run with no solutions gives no value, and an error item becomes a query error. Any solutions
  // after the first are never pulled.
  auto item = solutions.next();
  if (!item) return std::nullopt;
  if (!*item) return fail(Error::query(std::move(item->error())));
  const auto& variables = solutions.variables();
  const auto found = std::ranges::find(variables, result);
  // There is no value when the function has no result variable, when that variable is not among
  // the solutions' variables, or when it is unbound in the first solution.
  if (!result || found == variables.end()) return std::nullopt;
  const auto& value = (**item).values[static_cast<std::size_t>(found - variables.begin())];
  if (!value) return std::nullopt;
  return rdf::Term(*value);
}

Result<std::optional<rdf::Term>> function_value(query::QueryResults& results,
                                                const Function& function) {
  // An ASK function's value is its answer as a boolean literal.
  if (const bool* answer = std::get_if<bool>(&results)) return boolean_literal(*answer);
  if (auto* solutions = std::get_if<query::Solutions>(&results)) {
    return first_value(*solutions, function.result);
  }
  return fail(Error::invalid("SHACL function must return SELECT or ASK results"));
}

}  // namespace

const Function* Functions::find(std::string_view iri) const {
  // A Functions with no map finds nothing. The lookup uses an absl::string_view, so no std::string
  // is built.
  if (!functions_) return nullptr;
  const auto found = functions_->find(absl::string_view(iri.data(), iri.size()));
  return found == functions_->end() ? nullptr : &found->second;
}

Result<std::optional<rdf::Term>> Functions::call(std::string_view iri,
                                                 std::span<const rdf::TermView> arguments,
                                                 const rdf::Dataset& dataset,
                                                 MatchAllowance& allowance) const {
  return call_at(iri, arguments, dataset, 0, allowance);
}

Result<std::optional<rdf::Term>> Functions::call_at(std::string_view iri,
                                                    std::span<const rdf::TermView> arguments,
                                                    const rdf::Dataset& dataset,
                                                    std::uint32_t depth,
                                                    MatchAllowance& allowance) const {
  // The depth is checked before anything else. Calls made from inside a query run come through
  // evaluator with depth + 1, so chains of calls, including recursive ones, stop at kMaxDepth.
  if (depth >= kMaxDepth) return fail(Error::runtime("SHACL function recursion limit exceeded"));
  const Function* function = find(iri);
  if (!function) return fail(Error::invalid("Unknown SHACL function <" + std::string(iri) + ">"));
  if (!arity_fits(*function, arguments.size())) {
    return fail(
        Error::invalid("Wrong argument count for SHACL function <" + std::string(iri) + ">"));
  }
  // The slot is shared by the run and by every extension function closure. Those closures can only
  // return an optional term, so an error raised in a nested call is kept here.
  auto slot = FunctionErrorSlot::create();
  NativeBound run = function->query.prepare_with(evaluator(dataset, depth, slot, allowance), slot,
                                                 dataset, allowance);
  // Arguments bind positionally. Optional parameters beyond the arguments given are left unbound.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    run.bind(function->parameters[i].variable, rdf::Term(arguments[i]));
  }
  auto results = VB_TRY(std::move(run).execute());
  return function_value(results, *function);
}

query::ExtensionFunctions Functions::evaluator(const rdf::Dataset& dataset, std::uint32_t depth,
                                               const std::shared_ptr<FunctionErrorSlot>& slot,
                                               MatchAllowance& allowance) const {
  query::ExtensionFunctions registered;
  if (!functions_) return registered;
  for (const auto& [iri, function] : *functions_) {
    // Each closure holds a copy of this Functions, which keeps the shared map alive, so the
    // string_view into the map key stays valid. The dataset and allowance are held by pointer and
    // must outlive the closures.
    registered.emplace(iri,
                       [functions = *this, iri = std::string_view(iri), dataset = &dataset, depth,
                        slot, allowance = &allowance](
                           std::span<const rdf::TermView> arguments) -> std::optional<rdf::Term> {
                         // Once an error has been stored, later calls in the same run return no
                         // value without running their query.
                         if (slot->holds_error()) return std::nullopt;
                         auto value =
                             functions.call_at(iri, arguments, *dataset, depth + 1, *allowance);
                         if (value) return std::move(*value);
                         slot->store(std::move(value.error()));
                         return std::nullopt;
                       });
  }
  return registered;
}

}  // namespace engine
