#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/expression/node_expression.hpp"
#include "engine/functions/functions.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/path/rdf_list.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine {

namespace model = shacl_structural_model;
using model::ExpressionKind;

namespace {

// Deeper nesting than this is refused whatever the stack, so that whether an expression reads
// does not depend on the thread; lowering and evaluation recurse as deep as reading allowed.
constexpr std::size_t kMaxExpressionNesting = 256;
// More nodes than this, path nodes included, can only come from members shared across levels.
constexpr std::size_t kMaxExpressionNodes = 10000;

constexpr std::string_view kShThis = "http://www.w3.org/ns/shacl#this";

Error nesting_limit() {
  return Error::invalid("Node expression nesting limit exceeded");
}

Error no_operator(rdf::TermView node) {
  return Error::invalid("Node expression " + rdf::to_ntriples(node) +
                        " requires exactly one known function or expression operator");
}

// The members of the list at head, each read as an expression, in list order.
Result<std::vector<model::NodeExpression>> read_list(const rdf::Dataset& shapes, rdf::TermView head,
                                                     const Functions& functions,
                                                     ExpressionChain& chain) {
  auto members = path::rdf_list(shapes, head);
  if (!members) return fail(std::move(members.error()));
  std::vector<model::NodeExpression> read;
  read.reserve(members->size());
  for (const rdf::Term& member : *members) {
    auto expression = NodeExpression::read_inner(shapes, member, functions, chain);
    if (!expression) return fail(std::move(expression.error()));
    read.push_back(std::move(*expression));
  }
  return read;
}

// The expressions of the list that sh:<local_name> heads, as a Form; none when the node has no
// such list.
template <typename Form>
Result<std::optional<ExpressionKind>> list_form(const rdf::Dataset& shapes, rdf::TermView node,
                                                std::string_view local_name,
                                                const Functions& functions,
                                                ExpressionChain& chain) {
  auto head = graph::one(shapes, node, local_name);
  if (!head) return fail(std::move(head.error()));
  if (!*head) return std::nullopt;
  auto members = read_list(shapes, **head, functions, chain);
  if (!members) return fail(std::move(members.error()));
  return ExpressionKind{Form{std::move(*members)}};
}

Result<ExpressionKind> read_path(const rdf::Dataset& shapes, rdf::Term path_term,
                                 ExpressionChain& chain) {
  PathChain path_chain;
  auto path = Path::parse(shapes, path_term, path_chain);
  chain.nodes_read += path_chain.nodes_read;
  if (!path) return fail(std::move(path.error()));
  return ExpressionKind{ExpressionKind::Path{std::move(path_term), std::move(*path), std::nullopt}};
}

Result<ExpressionKind> read_filter(const rdf::Dataset& shapes, rdf::TermView node, rdf::Term shape,
                                   const Functions& functions, ExpressionChain& chain) {
  auto nodes = graph::one(shapes, node, "nodes");
  if (!nodes) return fail(std::move(nodes.error()));
  if (!*nodes) return fail(Error::invalid("sh:filterShape requires sh:nodes"));
  auto inner = NodeExpression::read_inner(shapes, **nodes, functions, chain);
  if (!inner) return fail(std::move(inner.error()));
  return ExpressionKind{ExpressionKind::FilterShape{std::move(shape), std::move(*inner)}};
}

// A call: the one triple of the node whose predicate is a known function, its object the list
// of arguments. Other triples of the node (types, comments) are not part of the expression.
Result<ExpressionKind> read_call(const rdf::Dataset& shapes, rdf::TermView node,
                                 const Functions& functions, ExpressionChain& chain) {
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
  auto function = structural::iri_value(std::move(call->first), "SHACL function");
  if (!function) return fail(std::move(function.error()));
  auto arguments = read_list(shapes, call->second, functions, chain);
  if (!arguments) return fail(std::move(arguments.error()));
  return ExpressionKind{ExpressionKind::Function{std::move(*function), std::move(*arguments)}};
}

// The forms are tried in a fixed order; the first one the node has decides.
Result<ExpressionKind> read_blank(const rdf::Dataset& shapes, rdf::TermView node,
                                  const Functions& functions, ExpressionChain& chain) {
  auto path = graph::one(shapes, node, "path");
  if (!path) return fail(std::move(path.error()));
  if (*path) return read_path(shapes, std::move(**path), chain);

  auto united = list_form<ExpressionKind::Union>(shapes, node, "union", functions, chain);
  if (!united) return fail(std::move(united.error()));
  if (*united) return std::move(**united);

  auto intersected =
      list_form<ExpressionKind::Intersection>(shapes, node, "intersection", functions, chain);
  if (!intersected) return fail(std::move(intersected.error()));
  if (*intersected) return std::move(**intersected);

  auto filter_shape = graph::one(shapes, node, "filterShape");
  if (!filter_shape) return fail(std::move(filter_shape.error()));
  if (*filter_shape) return read_filter(shapes, node, std::move(**filter_shape), functions, chain);

  return read_call(shapes, node, functions, chain);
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
  if (++chain.nodes_read > kMaxExpressionNodes) {
    return fail(Error::invalid("Node expression " + rdf::to_ntriples(node) +
                               " expands to more than " + std::to_string(kMaxExpressionNodes) +
                               " expression nodes"));
  }
  if (node.is_iri() && node.value == kShThis) {
    return model::NodeExpression{rdf::Term(node), {ExpressionKind::This{}}};
  }
  if (!node.is_blank()) return model::NodeExpression{rdf::Term(node), {ExpressionKind::Constant{}}};

  if (chain.under_reading.size() >= kMaxExpressionNesting || chain.stack.exhausted()) {
    return fail(nesting_limit());
  }
  rdf::Term blank(node);
  if (!chain.under_reading.insert(blank).second) {
    return fail(Error::invalid("Cyclic SHACL node expression"));
  }
  auto kind = read_blank(shapes, node, functions, chain);
  if (!kind) return fail(std::move(kind.error()));
  chain.under_reading.erase(blank);
  return model::NodeExpression{std::move(blank), std::move(*kind)};
}

}  // namespace engine
