#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/expression/node_expression.hpp"
#include "engine/functions/functions.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/path/rdf_list.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"

namespace engine {

namespace model = shacl_structural_model;
using model::ExpressionKind;

namespace {

// Deeper nesting than this is refused whatever the stack, so that whether an expression reads
// does not depend on the thread; lowering and evaluation recurse as deep as reading allowed.
constexpr std::size_t kMaxExpressionNesting = 256;
// More nodes read again than this, path nodes included, can only come from members shared
// across levels.
constexpr std::size_t kMaxReexpandedNodes = 10000;

constexpr std::string_view kShThis = "http://www.w3.org/ns/shacl#this";

// The errors and leaves of the reader are made out of line: their temporaries would otherwise
// sit on the stack at every level of nesting.
[[gnu::noinline]] Error nesting_limit() {
  return Error::invalid("Node expression nesting limit exceeded");
}

[[gnu::noinline]] Error cycle() {
  return Error::invalid("Cyclic SHACL node expression");
}

// Names the outermost shared node whose re-expansion went past the bound.
[[gnu::noinline]] Error too_many_nodes(const ExpressionChain& chain) {
  return Error::invalid("Shared node expression " + rdf::to_ntriples(*chain.reexpanded) +
                        " re-expands to more than " + std::to_string(kMaxReexpandedNodes) +
                        " expression nodes");
}

// Counts `nodes` nodes read once more, when they are read within a re-expansion.
bool within_bound(ExpressionChain& chain, std::size_t nodes) {
  if (chain.open_reexpansions == 0) return true;
  chain.reexpanded_nodes += nodes;
  return chain.reexpanded_nodes <= kMaxReexpandedNodes;
}

// Marks a blank node (an expression node or a path value) as being read, and as read again when
// it was read before; `leave` ends that re-expansion once the node is read.
bool enter(ExpressionChain& chain, const rdf::Term& node) {
  const bool again = !chain.read_before.insert(node).second;
  if (again && chain.open_reexpansions++ == 0) chain.reexpanded = node;
  return again;
}
void leave(ExpressionChain& chain, bool again) {
  if (again) --chain.open_reexpansions;
}

// sh:this, or any other IRI or literal as a constant of itself.
[[gnu::noinline]] model::NodeExpression leaf(rdf::TermView node) {
  if (node.is_iri() && node.value == kShThis) {
    return {rdf::Term(node), {ExpressionKind::This{}}};
  }
  return {rdf::Term(node), {ExpressionKind::Constant{}}};
}

Error no_operator(rdf::TermView node) {
  return Error::invalid("Node expression " + rdf::to_ntriples(node) +
                        " requires exactly one known function or expression operator");
}

// The members of the list at head, each read as an expression, in list order.
Result<std::vector<model::NodeExpression>> read_list(const rdf::Dataset& shapes, rdf::TermView head,
                                                     const Functions& functions,
                                                     ExpressionChain& chain) {
  auto members = VB_TRY(path::rdf_list(shapes, head));
  std::vector<model::NodeExpression> read;
  read.reserve(members.size());
  for (const rdf::Term& member : members) {
    auto expression = VB_TRY(NodeExpression::read_inner(shapes, member, functions, chain));
    read.push_back(std::move(expression));
  }
  return read;
}

// What a blank expression node is, decided from its own triples before anything nested is read.
struct PathOperator {
  rdf::Term path;
};
template <typename Tag>
struct ListOperator {
  rdf::Term head;
};
using UnionOperator = ListOperator<ExpressionKind::Union>;
using IntersectionOperator = ListOperator<ExpressionKind::Intersection>;
struct FilterOperator {
  rdf::Term shape;
  rdf::Term nodes;
};
struct CallOperator {
  model::Iri function;
  rdf::Term arguments;
};
using Operator =
    std::variant<PathOperator, UnionOperator, IntersectionOperator, FilterOperator, CallOperator>;

// A call: the one triple of the node whose predicate is a known function, its object the list
// of arguments. Other triples of the node (types, comments) are not part of the expression.
Result<Operator> call_of(const rdf::Dataset& shapes, rdf::TermView node,
                         const Functions& functions) {
  std::optional<std::pair<rdf::Term, rdf::Term>> call;
  std::size_t calls = 0;
  if (auto id = shapes.find(node)) {
    shapes.for_each({.s = *id, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
      const rdf::TermView predicate = shapes.term(q.p);
      if (!predicate.is_iri() || !functions.find(predicate.value)) return;
      if (++calls == 1) call.emplace(rdf::Term(predicate), rdf::Term(shapes.term(q.o)));
    });
  }
  if (calls != 1) return fail(no_operator(node));
  auto function = VB_TRY(structural::iri_value(std::move(call->first), "SHACL function"));
  return CallOperator{std::move(function), std::move(call->second)};
}

// The forms are tried in a fixed order; the first one the node has decides. Kept out of line:
// its locals would otherwise sit on the stack at every level of nesting.
[[gnu::noinline]] Result<Operator> operator_of(const rdf::Dataset& shapes, rdf::TermView node,
                                               const Functions& functions) {
  auto path = VB_TRY(graph::one(shapes, node, "path"));
  if (path) return PathOperator{std::move(*path)};
  auto union_list = VB_TRY(graph::one(shapes, node, "union"));
  if (union_list) return UnionOperator{std::move(*union_list)};
  auto intersection = VB_TRY(graph::one(shapes, node, "intersection"));
  if (intersection) return IntersectionOperator{std::move(*intersection)};
  auto shape = VB_TRY(graph::one(shapes, node, "filterShape"));
  if (!shape) return call_of(shapes, node, functions);
  auto nodes = VB_TRY(graph::one(shapes, node, "nodes"));
  if (!nodes) return fail(Error::invalid("sh:filterShape requires sh:nodes"));
  return FilterOperator{std::move(*shape), std::move(*nodes)};
}

// Out of line for the same reason; the path parser bounds its own nesting.
[[gnu::noinline]] Result<ExpressionKind> read_path(const rdf::Dataset& shapes, rdf::Term path_term,
                                                   ExpressionChain& chain) {
  const bool again = path_term.is_blank() && enter(chain, path_term);
  PathChain path_chain;
  auto parsed = Path::parse(shapes, path_term, path_chain);
  const bool bounded = within_bound(chain, path_chain.nodes_read);
  leave(chain, again);
  auto path = VB_TRY(std::move(parsed));
  if (!bounded) return fail(too_many_nodes(chain));
  return ExpressionKind{ExpressionKind::Path{std::move(path_term), std::move(path), std::nullopt}};
}

template <typename Form>
Result<ExpressionKind> read_members(const rdf::Dataset& shapes, rdf::TermView head,
                                    const Functions& functions, ExpressionChain& chain) {
  auto members = VB_TRY(read_list(shapes, head, functions, chain));
  return ExpressionKind{Form{std::move(members)}};
}

// Reads what the operator nests, one level down.
Result<ExpressionKind> read_operands(const rdf::Dataset& shapes, Operator& op,
                                     const Functions& functions, ExpressionChain& chain) {
  if (auto* path = std::get_if<PathOperator>(&op)) {
    return read_path(shapes, std::move(path->path), chain);
  }
  if (auto* members = std::get_if<UnionOperator>(&op)) {
    return read_members<ExpressionKind::Union>(shapes, members->head, functions, chain);
  }
  if (auto* members = std::get_if<IntersectionOperator>(&op)) {
    return read_members<ExpressionKind::Intersection>(shapes, members->head, functions, chain);
  }
  if (auto* call = std::get_if<CallOperator>(&op)) {
    auto arguments = VB_TRY(read_list(shapes, call->arguments, functions, chain));
    return ExpressionKind{
        ExpressionKind::Function{std::move(call->function), std::move(arguments)}};
  }
  auto& filter = std::get<FilterOperator>(op);
  auto nodes = VB_TRY(NodeExpression::read_inner(shapes, filter.nodes, functions, chain));
  return ExpressionKind{ExpressionKind::FilterShape{std::move(filter.shape), std::move(nodes)}};
}

// The expression of a blank node that is not yet under reading.
Result<ExpressionKind> read_blank(const rdf::Dataset& shapes, rdf::TermView node,
                                  const Functions& functions, ExpressionChain& chain) {
  auto op = VB_TRY(operator_of(shapes, node, functions));
  return read_operands(shapes, op, functions, chain);
}

}  // namespace

Result<model::NodeExpression> NodeExpression::read(const rdf::Dataset& shapes, rdf::TermView node,
                                                   const Functions& functions) {
  ExpressionChain chain;
  return read_inner(shapes, node, functions, chain);
}

Result<model::NodeExpression> NodeExpression::read_inner(const rdf::Dataset& shapes,
                                                         rdf::TermView node,
                                                         const Functions& functions,
                                                         ExpressionChain& chain) {
  if (!node.is_blank()) {
    if (!within_bound(chain, 1)) return fail(too_many_nodes(chain));
    return leaf(node);
  }
  if (chain.under_reading.size() >= kMaxExpressionNesting || chain.stack.exhausted()) {
    return fail(nesting_limit());
  }
  rdf::Term blank(node);
  if (!chain.under_reading.insert(blank).second) return fail(cycle());
  const bool again = enter(chain, blank);
  if (!within_bound(chain, 1)) return fail(too_many_nodes(chain));
  auto kind = VB_TRY(read_blank(shapes, node, functions, chain));
  leave(chain, again);
  chain.under_reading.erase(blank);
  return model::NodeExpression{std::move(blank), std::move(kind)};
}

}  // namespace engine
