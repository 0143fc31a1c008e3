/*
 * Builds a graph of references between shapes from sh:property values and from logical, node,
 * qualified and expression constraints, and walks its strongly connected components to set
 * reaches_recursion and reused. Each component's flags are computed from its members' children, so
 * the walk relies on for_each_strongly_connected giving a component only after every component it
 * refers to. A shape is reused when it lies on no cycle, nothing at or below it is unrepeatable,
 * and at least two references lead to it.
 */
#include "engine/compile/reused_evaluations.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <variant>

#include "engine/compile/compiled_shapes.hpp"
#include "rdf/strongly_connected.hpp"

namespace engine::compile {

namespace {

// The shapes one shape's evaluation descends into, one entry per reference, and whether its
// own constraints give the same answer every time they are run.
struct Descents {
  // Duplicates are kept, so sh:and ( X X ) lists X twice and counts as two references.
  std::vector<std::size_t> shapes;
  // Starts true; only a function call in a node expression or a non-repeatable SPARQL constraint
  // clears it.
  bool repeatable = true;
};

// The filter shapes of a node expression; a function call makes it unrepeatable. The tree is
// walked from a work list: it nests as deep as the shapes graph does.
void add_expression(const NodeExpression& root, Descents& out) {
  // An explicit work list instead of recursion keeps stack depth fixed however deeply expressions
  // nest.
  std::vector<const NodeExpression*> pending{&root};
  while (!pending.empty()) {
    const NodeExpression& expression = *pending.back();
    pending.pop_back();
    std::visit(
        [&](const auto& form) {
          using Form = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<Form, NodeExpression::Union> ||
                        std::is_same_v<Form, NodeExpression::Intersection>) {
            // Union and intersection add no shape themselves; their members are walked, and forms
            // not listed here add nothing.
            for (const NodeExpression& member : form.members) pending.push_back(&member);
          } else if constexpr (std::is_same_v<Form, NodeExpression::FilterShape>) {
            out.shapes.push_back(form.shape);
            // The expression a filter shape is applied to is walked too, since it may hold further
            // filters or functions.
            pending.push_back(&*form.nodes);
          } else if constexpr (std::is_same_v<Form, NodeExpression::Function>) {
            // One function call anywhere in the tree makes the whole shape unrepeatable, even
            // under a union.
            out.repeatable = false;
            for (const NodeExpression& argument : form.arguments) pending.push_back(&argument);
          }
        },
        expression.form());
  }
}

Descents descents_of(const Shape& shape) {
  Descents out;
  // A deactivated shape has no outgoing references and stays repeatable.
  if (shape.deactivated) return out;  // answered at once, without descending
  out.shapes = shape.properties;
  for (const Constraint& constraint : shape.constraints) {
    std::visit(
        [&](const auto& form) {
          using Form = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<Form, Constraint::Logical>) {
            out.shapes.insert(out.shapes.end(), form.shapes.begin(), form.shapes.end());
          } else if constexpr (std::is_same_v<Form, Constraint::Node>) {
            out.shapes.push_back(form.shape);
          } else if constexpr (std::is_same_v<Form, Constraint::Qualified>) {
            out.shapes.push_back(form.shape);
            out.shapes.insert(out.shapes.end(), form.siblings.begin(), form.siblings.end());
          } else if constexpr (std::is_same_v<Form, Constraint::Expression>) {
            add_expression(form.expression, out);
          } else if constexpr (std::is_same_v<Form, Constraint::Sparql>) {
            // A SPARQL constraint adds no descent, only its repeatable flag.
            out.repeatable = out.repeatable && form.constraint->repeatable;
          }
        },
        constraint.form);
  }
  return out;
}

}  // namespace

void mark_reused_evaluations(std::vector<Shape>& shapes) {
  std::vector<Descents> graph;
  graph.reserve(shapes.size());
  for (const Shape& shape : shapes) graph.push_back(descents_of(shape));
  // Counts every reference from every shape, including duplicates and self-references; e.g.
  // sh:node X on shape A and sh:or ( X ) on B give X a count of 2.
  std::vector<std::size_t> references(shapes.size(), 0);
  for (const Descents& descents : graph) {
    for (std::size_t target : descents.shapes) ++references[target];
  }
  // Whether anything at or below a shape is unrepeatable, and whether a cycle is.
  std::vector<bool> unrepeatable_below(shapes.size(), false);
  const auto children = [&](std::size_t shape) -> const std::vector<std::size_t>& {
    return graph[shape].shapes;
  };
  rdf::for_each_strongly_connected(
      graph.size(), children, [&](std::span<const std::size_t> component) {
        const std::size_t first = component.front();
        // A single-member component is a cycle only when the shape refers to itself.
        const bool cyclic = component.size() > 1 || std::ranges::find(graph[first].shapes, first) !=
                                                        graph[first].shapes.end();
        bool recursion = cyclic;
        bool unrepeatable = false;
        for (std::size_t member : component) {
          unrepeatable = unrepeatable || !graph[member].repeatable;
          for (std::size_t child : graph[member].shapes) {
            // A child in an earlier component already carries its final flag; a child inside this
            // component may not yet, but then the component has several members and cyclic has
            // already set recursion.
            recursion = recursion || shapes[child].reaches_recursion;
            unrepeatable = unrepeatable || unrepeatable_below[child];
          }
        }
        for (std::size_t member : component) {
          shapes[member].reaches_recursion = recursion;
          unrepeatable_below[member] = unrepeatable;
          // With the counts above, X is reused if it is on no cycle and nothing below it is
          // unrepeatable; with only one reference it is not.
          shapes[member].reused = !cyclic && !unrepeatable && references[member] >= 2;
        }
      });
}

}  // namespace engine::compile
