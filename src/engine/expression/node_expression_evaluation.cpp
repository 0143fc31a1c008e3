#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/expression/node_expression.hpp"
#include "engine/functions/functions.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"

namespace engine {

namespace {

using TermSet = rdf::HashSet<rdf::Term>;

// Calls the function once for every combination of one term from each argument's output, the
// first argument varying slowest, and adds the values to `result`. The combinations are counted
// through rather than listed: their number is the product of the outputs' sizes.
Result<void> call_each_combination(const Functions& functions, const std::string& function,
                                   const std::vector<TermSet>& arguments, const rdf::Dataset& data,
                                   MatchAllowance& allowance, TermSet& result) {
  if (std::ranges::any_of(arguments, [](const TermSet& terms) { return terms.empty(); })) {
    return {};
  }
  std::vector<TermSet::const_iterator> positions;
  std::vector<rdf::TermView> tuple;
  positions.reserve(arguments.size());
  tuple.reserve(arguments.size());
  for (const TermSet& terms : arguments) {
    positions.push_back(terms.begin());
    tuple.emplace_back(*terms.begin());
  }
  while (true) {
    auto value = VB_TRY(functions.call(function, tuple, data, allowance));
    if (value) result.insert(std::move(*value));
    std::size_t i = arguments.size();
    for (; i > 0; --i) {
      if (++positions[i - 1] != arguments[i - 1].end()) break;
      positions[i - 1] = arguments[i - 1].begin();
      tuple[i - 1] = *positions[i - 1];
    }
    if (i == 0) return {};
    tuple[i - 1] = *positions[i - 1];
  }
}

}  // namespace

// The recursion follows the expression tree, whose depth the reader bounds; the shapes may have
// been read on a thread with more stack than this one, so the stack is checked here too. A filter
// shape that leads back to its own expression recurses through validation, whose guard keeps a
// larger reserve than this one (by more than the frames of one level between the two checks):
// that guard answers first, with the validation path in its error. The rest of the reserve is
// left to the leaves, the path walks and SHACL function calls.
constexpr std::size_t kExpressionStackReserve = rdf::StackGuard::kDefaultReserve * 3 / 4;

Result<TermSet> NodeExpression::evaluate(rdf::TermView focus, const rdf::Dataset& data,
                                         const Functions& functions, FilterTest filter,
                                         MatchAllowance& allowance) const {
  if (rdf::StackGuard(kExpressionStackReserve).exhausted()) {
    return fail(Error::runtime("Node expression nesting limit exceeded"));
  }
  const auto each =
      [&](const std::vector<NodeExpression>& members) -> Result<std::vector<TermSet>> {
    std::vector<TermSet> outputs;
    outputs.reserve(members.size());
    for (const NodeExpression& member : members) {
      auto output = VB_TRY(member.evaluate(focus, data, functions, filter, allowance));
      outputs.push_back(std::move(output));
    }
    return outputs;
  };
  return std::visit(
      [&](const auto& form) -> Result<TermSet> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, FocusNode>) {
          return TermSet{rdf::Term(focus)};
        } else if constexpr (std::is_same_v<Form, Constant>) {
          return TermSet{form.term};
        } else if constexpr (std::is_same_v<Form, Path>) {
          std::vector<rdf::Term> values = form.path.values(data, focus);
          return TermSet(std::make_move_iterator(values.begin()),
                         std::make_move_iterator(values.end()));
        } else if constexpr (std::is_same_v<Form, Union>) {
          auto outputs = VB_TRY(each(form.members));
          TermSet result;
          for (TermSet& output : outputs) result.merge(output);
          return result;
        } else if constexpr (std::is_same_v<Form, Intersection>) {
          auto outputs = VB_TRY(each(form.members));
          if (outputs.empty()) return TermSet{};
          TermSet result = std::move(outputs.front());
          for (std::size_t i = 1; i < outputs.size(); ++i) {
            erase_if(result, [&](const rdf::Term& t) { return !outputs[i].contains(t); });
          }
          return result;
        } else if constexpr (std::is_same_v<Form, FilterShape>) {
          auto candidates = VB_TRY(form.nodes->evaluate(focus, data, functions, filter, allowance));
          TermSet kept;
          for (const rdf::Term& candidate : candidates) {
            auto passes = VB_TRY(filter(form.shape, candidate));
            if (passes) kept.insert(candidate);
          }
          return kept;
        } else {
          auto arguments = VB_TRY(each(form.arguments));
          TermSet result;
          VB_TRY(
              call_each_combination(functions, form.function, arguments, data, allowance, result));
          return result;
        }
      },
      form_);
}

}  // namespace engine
