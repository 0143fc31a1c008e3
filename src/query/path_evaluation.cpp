// Property paths with the recommendation's semantics: sequences and alternatives keep
// duplicates, repetitions reach each node once, and a zero-length path joins a fixed term to
// itself even when the graph does not hold it. Walks start only from terms the graph holds, so
// every node they pass is one; a term it does not hold is answered from the shape of the path.
// Closures are walked with explicit work lists, never recursion over the data.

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

// Whether a path end fixes its term, as a constant of the query text does, or a variable that
// the scope substitutes (a pre-bound variable, the solution an EXISTS tests): such a term is a
// zero-length path to itself wherever it is. A term a solution gives a variable is a value the
// path pattern takes, and a variable takes only terms the graph holds.
int fixed_end(const plan::Position& end, Scope scope) {
  return !end.is_slot || (*scope.base)[end.index] != kUnbound ? 1 : 0;
}

}  // namespace

std::size_t Evaluation::path_count(const plan::PathPattern& node, TermId subject, TermId object,
                                   int fixed_ends, std::span<const TermId> graphs) {
  // A term the graph does not hold joins only itself, by zero-length steps alone.
  if (subject == object && !is_graph_node(subject, graphs)) {
    return zero_length_count(node.path, fixed_ends);
  }
  std::vector<TermId> ends;
  path_ends(node.path, subject, true, graphs, ends);
  return static_cast<std::size_t>(std::ranges::count(ends, object));
}

std::size_t Evaluation::zero_length_count(const plan::Path& path, int fixed_ends) {
  // Two variables take only terms the graph holds.
  if (fixed_ends == 0 || stop_descent()) return 0;
  return std::visit(
      [&](const auto& node) -> std::size_t {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, plan::PathInverse>) {
          return zero_length_count(*node.path, fixed_ends);
        } else if constexpr (std::is_same_v<Node, plan::PathSequence>) {
          // Path(x, P/Q, y) joins Path(x, P, ?v) with Path(?v, Q, y): the joint ?v is a variable
          // on each side, and meets the term only when both x and y fix it.
          if (fixed_ends < 2) return 0;
          return zero_length_count(*node.left, 1) * zero_length_count(*node.right, 1);
        } else if constexpr (std::is_same_v<Node, plan::PathAlternative>) {
          return zero_length_count(*node.left, fixed_ends) +
                 zero_length_count(*node.right, fixed_ends);
        } else if constexpr (std::is_same_v<Node, plan::PathRepetition>) {
          // Repetitions reach each node once, the start itself unless a first step must be
          // taken, whose far end is a variable.
          if (node.kind != Repetition::OneOrMore) return 1;
          return zero_length_count(*node.path, 1) > 0 ? 1 : 0;
        } else {
          return 0;  // a predicate or a negated set needs a triple
        }
      },
      path.value);
}

Generator<const Row*> Evaluation::path_pattern(const plan::PathPattern& node, const Row& input,
                                               Scope scope) {
  const TermId subject = position(node.subject, input);
  const TermId object = position(node.object, input);
  if (subject == kUnbound || object == kUnbound) return open_path_pattern(node, input, scope);
  const int fixed_ends = fixed_end(node.subject, scope) + fixed_end(node.object, scope);
  // Joins ask again and again about the same few pairs (`?x a ?c . ?c rdfs:subClassOf* ex:C`
  // asks for every typed node about its class); each pair is walked once per run.
  if (scope.graphs.size() != 1) {
    return repeated(input, path_count(node, subject, object, fixed_ends, scope.graphs));
  }
  const PathQuestion question{&node, subject, object, scope.graphs.front(), fixed_ends};
  std::size_t count = 0;
  if (const auto found = path_counts_.find(question); found != path_counts_.end()) {
    count = found->second;
  } else {
    count = path_count(node, subject, object, fixed_ends, scope.graphs);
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

  if (subject != kUnbound || object != kUnbound) {
    const bool forward = subject != kUnbound;
    const TermId start = forward ? subject : object;
    const plan::Position& open = forward ? node.object : node.subject;
    if (is_graph_node(start, scope.graphs)) {
      from(start, forward);
    } else {
      // A term the graph does not hold reaches only itself, by zero-length steps alone.
      ends.assign(
          zero_length_count(node.path, fixed_end(forward ? node.subject : node.object, scope)),
          start);
    }
    for (TermId end : ends) {
      row[open.index] = end;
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
