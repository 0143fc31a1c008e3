// Property paths with the recommendation's semantics: sequences and alternatives keep
// duplicates, repetitions reach each node once, zero-length paths include the start itself even
// when the graph does not hold it. Closures are walked with explicit work lists, never recursion
// over the data.

#include <algorithm>

#include "query/evaluation.hpp"
#include "query/match_cursor.hpp"
#include "rdf/hash_table.hpp"

namespace query {

namespace {

rdf::QuadPattern edge_pattern(TermId start, TermId predicate, bool forward) {
  rdf::QuadPattern pattern;
  pattern.p = predicate;
  (forward ? pattern.s : pattern.o) = start;
  return pattern;
}

}  // namespace

void Evaluation::path_ends(const plan::Path& path, TermId start, bool forward,
                           std::span<const TermId> graphs, std::vector<TermId>& out) {
  if (stop_descent()) return;
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::PathPredicate>) {
          MatchCursor cursor(dataset_, edge_pattern(start, constant(node.constant), forward),
                             graphs);
          rdf::QuadIds quad;
          while (cursor.next(quad)) out.push_back(forward ? quad.o : quad.s);
        } else if constexpr (std::is_same_v<Node, plan::PathInverse>) {
          path_ends(*node.path, start, !forward, graphs, out);
        } else if constexpr (std::is_same_v<Node, plan::PathSequence>) {
          std::vector<TermId> middle;
          path_ends(forward ? *node.left : *node.right, start, forward, graphs, middle);
          for (TermId joint : middle) {
            path_ends(forward ? *node.right : *node.left, joint, forward, graphs, out);
          }
        } else if constexpr (std::is_same_v<Node, plan::PathAlternative>) {
          path_ends(*node.left, start, forward, graphs, out);
          path_ends(*node.right, start, forward, graphs, out);
        } else if constexpr (std::is_same_v<Node, plan::PathRepetition>) {
          if (node.kind == Repetition::ZeroOrOne) {
            std::vector<TermId> once;
            path_ends(*node.path, start, forward, graphs, once);
            rdf::HashSet<TermId> seen = {start};
            out.push_back(start);
            for (TermId end : once) {
              if (seen.insert(end).second) out.push_back(end);
            }
          } else {
            closure(*node.path, start, forward, node.kind == Repetition::ZeroOrMore, graphs, out);
          }
        } else if constexpr (std::is_same_v<Node, plan::PathNegatedSet>) {
          MatchCursor cursor(dataset_, edge_pattern(start, rdf::kAny, forward), graphs);
          rdf::QuadIds quad;
          while (cursor.next(quad)) {
            const bool excluded = std::ranges::any_of(
                node.constants, [&](std::uint32_t index) { return constant(index) == quad.p; });
            if (!excluded) out.push_back(forward ? quad.o : quad.s);
          }
        }
      },
      path.value);
}

void Evaluation::closure(const plan::Path& path, TermId start, bool forward, bool include_start,
                         std::span<const TermId> graphs, std::vector<TermId>& out) {
  rdf::HashSet<TermId> seen;
  std::vector<TermId> frontier = {start};
  if (include_start) {
    seen.insert(start);
    out.push_back(start);
  }
  std::vector<TermId> step;
  while (!frontier.empty()) {
    const TermId node = frontier.back();
    frontier.pop_back();
    step.clear();
    path_ends(path, node, forward, graphs, step);
    for (TermId end : step) {
      if (!seen.insert(end).second) continue;
      out.push_back(end);
      frontier.push_back(end);
    }
  }
}

std::vector<TermId> Evaluation::path_starts(const plan::Path& path, bool forward,
                                            std::span<const TermId> graphs) {
  std::vector<TermId> starts;
  if (stop_descent()) return starts;
  rdf::HashSet<TermId> seen;
  const auto add = [&](TermId id) {
    if (seen.insert(id).second) starts.push_back(id);
  };
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::PathPredicate>) {
          MatchCursor cursor(dataset_, edge_pattern(rdf::kAny, constant(node.constant), true),
                             graphs);
          rdf::QuadIds quad;
          while (cursor.next(quad)) add(forward ? quad.s : quad.o);
        } else if constexpr (std::is_same_v<Node, plan::PathInverse>) {
          starts = path_starts(*node.path, !forward, graphs);
        } else if constexpr (std::is_same_v<Node, plan::PathSequence>) {
          starts = path_starts(forward ? *node.left : *node.right, forward, graphs);
        } else if constexpr (std::is_same_v<Node, plan::PathAlternative>) {
          for (TermId id : path_starts(*node.left, forward, graphs)) add(id);
          for (TermId id : path_starts(*node.right, forward, graphs)) add(id);
        } else if constexpr (std::is_same_v<Node, plan::PathRepetition>) {
          starts = node.kind == Repetition::OneOrMore ? path_starts(*node.path, forward, graphs)
                                                      : graph_nodes(graphs);
        } else {
          starts = graph_nodes(graphs);
        }
      },
      path.value);
  return starts;
}

bool Evaluation::is_graph_node(TermId term, std::span<const TermId> graphs) const {
  rdf::QuadIds quad;
  rdf::QuadPattern as_subject;
  as_subject.s = term;
  if (MatchCursor(dataset_, as_subject, graphs).next(quad)) return true;
  rdf::QuadPattern as_object;
  as_object.o = term;
  return MatchCursor(dataset_, as_object, graphs).next(quad);
}

namespace {

Generator<const Row*> repeated(const Row& row, std::size_t times) {
  for (std::size_t i = 0; i < times; ++i) co_yield &row;
}

}  // namespace

std::size_t Evaluation::path_count(const plan::PathPattern& node, TermId subject, TermId object,
                                   std::span<const TermId> graphs) {
  std::vector<TermId> ends;
  path_ends(node.path, subject, true, graphs, ends);
  return static_cast<std::size_t>(std::ranges::count(ends, object));
}

Generator<const Row*> Evaluation::path_pattern(const plan::PathPattern& node, const Row& input,
                                               Scope scope) {
  const TermId subject = position(node.subject, input);
  const TermId object = position(node.object, input);
  if (subject == kUnbound || object == kUnbound) return open_path_pattern(node, input, scope);
  // A zero-length path joins a constant of the query text, or a term the scope substitutes for a
  // variable, to itself wherever it is, but a term taken from a solution only when the graph
  // holds it; every longer path starts at a term the graph holds.
  const auto from_solution = [&](const plan::Position& end) {
    return end.is_slot && (*scope.base)[end.index] == kUnbound;
  };
  if (subject == object && from_solution(node.subject) && from_solution(node.object) &&
      !is_graph_node(subject, scope.graphs)) {
    return {};
  }
  // Joins ask again and again about the same few pairs (`?x a ?c . ?c rdfs:subClassOf* ex:C`
  // asks for every typed node about its class); each pair is walked once per run.
  if (scope.graphs.size() != 1) {
    return repeated(input, path_count(node, subject, object, scope.graphs));
  }
  const PathQuestion question{&node, subject, object, scope.graphs.front()};
  std::size_t count = 0;
  if (const auto found = path_counts_.find(question); found != path_counts_.end()) {
    count = found->second;
  } else {
    count = path_count(node, subject, object, scope.graphs);
    if (path_counts_.size() < kPathCountsKept) path_counts_.emplace(question, count);
  }
  if (count == 0) return {};
  return repeated(input, count);
}

Generator<const Row*> Evaluation::open_path_pattern(const plan::PathPattern& node, const Row& input,
                                                    Scope scope) {
  Row row = input;
  const TermId subject = position(node.subject, row);
  const TermId object = position(node.object, row);
  const bool same_variable =
      node.subject.is_slot && node.object.is_slot && node.subject.index == node.object.index;
  std::vector<TermId> ends;
  const auto from = [&](TermId start, bool forward) {
    ends.clear();
    path_ends(node.path, start, forward, scope.graphs, ends);
  };

  // A term taken from a solution starts a path only when the graph holds it. Constants of the
  // query text are zero-length paths to themselves wherever they are, and so are the terms the
  // scope substitutes for variables (pre-bound variables, the solution an EXISTS tests): they
  // stand where the query names them, as if written there.
  const auto usable = [&](const plan::Position& end, TermId value) {
    return !end.is_slot || (*scope.base)[end.index] != kUnbound ||
           is_graph_node(value, scope.graphs);
  };
  if (subject != kUnbound) {
    if (!usable(node.subject, subject)) co_return;
    from(subject, true);
    for (TermId end : ends) {
      row[node.object.index] = end;
      co_yield &row;
    }
    co_return;
  }
  if (object != kUnbound) {
    if (!usable(node.object, object)) co_return;
    from(object, false);
    for (TermId end : ends) {
      row[node.subject.index] = end;
      co_yield &row;
    }
    co_return;
  }
  for (TermId start : path_starts(node.path, true, scope.graphs)) {
    from(start, true);
    for (TermId end : ends) {
      if (same_variable) {
        if (end != start) continue;
        row[node.subject.index] = start;
      } else {
        row[node.subject.index] = start;
        row[node.object.index] = end;
      }
      co_yield &row;
    }
  }
}

}  // namespace query
