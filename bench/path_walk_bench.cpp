// Walks property paths from every focus node of a generated data graph of about a million
// triples: a tree of 250,000 nodes where each node links to its parent by ex:p and carries an
// ex:q literal, an ex:r link to one of 1,000 shared nodes and an rdf:type.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/path/bound_path.hpp"
#include "engine/path/path.hpp"

namespace {

constexpr int kNodes = 250'000;
// The parent of node i is (i - 1) / kBranching. For example, node 9 has parent 2, and node 2 has
// parent 0.
constexpr int kBranching = 4;
const std::string kEx = "http://example.org/";

rdf::Term node(int i) {
  return rdf::Term::iri(kEx + "n" + std::to_string(i));
}

struct Fixture {
  rdf::Dataset data;
  std::vector<rdf::TermId> focus_nodes;

  // The focus nodes are interned in order, so focus_nodes[i] is node i. Node 0, the root, has no
  // ex:p link. That gives 4 quads per node less one: 999,999 in all.
  Fixture() {
    const rdf::TermId p = data.intern(rdf::TermView::iri(kEx + "p"));
    const rdf::TermId q = data.intern(rdf::TermView::iri(kEx + "q"));
    const rdf::TermId r = data.intern(rdf::TermView::iri(kEx + "r"));
    const rdf::TermId type =
        data.intern(rdf::TermView::iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    const rdf::TermId klass = data.intern(rdf::TermView::iri(kEx + "Node"));
    std::vector<rdf::QuadIds> quads;
    for (int i = 0; i < kNodes; ++i) focus_nodes.push_back(data.intern(node(i)));
    for (int i = 0; i < kNodes; ++i) {
      const rdf::TermId s = focus_nodes[i];
      if (i > 0) quads.push_back({s, p, focus_nodes[(i - 1) / kBranching], rdf::kDefaultGraph});
      const rdf::TermId value = data.intern(
          rdf::Term::typed(std::to_string(i), "http://www.w3.org/2001/XMLSchema#integer"));
      quads.push_back({s, q, value, rdf::kDefaultGraph});
      // The ex:r targets are node(0) to node(999), the same IRIs as the first 1,000 focus nodes.
      quads.push_back({s, r, data.intern(node(i % 1000)), rdf::kDefaultGraph});
      quads.push_back({s, type, klass, rdf::kDefaultGraph});
    }
    // All the quads are inserted in one batch, and freeze_terms is called only after every term
    // has been interned.
    data.insert_all(quads);
    data.freeze_terms();
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

using P = engine::Path;
P pred(const char* local) {
  return P(P::Predicate{rdf::Term::iri(kEx + local)});
}

// The path is bound to the data once, outside the timed loop. Each pass sums the value counts of
// all 250,000 focus nodes.
void walk_all(benchmark::State& state, const P& path) {
  const Fixture& f = fixture();
  const engine::BoundPath bound(path, f.data);
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    for (rdf::TermId focus : f.focus_nodes) values += bound.value_ids(focus).size();
    benchmark::DoNotOptimize(values);
  }
  state.counters["triples"] = static_cast<double>(f.data.size());
  state.counters["value_nodes"] = static_cast<double>(values);
  // Multiplying the focus node count by the iterations and dividing by the time gives focus nodes
  // per second.
  state.counters["focus_per_s"] = benchmark::Counter(static_cast<double>(f.focus_nodes.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// From node 9 this yields its ancestors 2 and 0. The root yields nothing.
void OneOrMore(benchmark::State& state) {
  walk_all(state, P(P::OneOrMore{pred("p")}));
}

// Yields the ex:q value of the node itself and of each of its ancestors.
void ZeroOrMoreThenPredicate(benchmark::State& state) {
  std::vector<P> members;
  members.push_back(P(P::ZeroOrMore{pred("p")}));
  members.push_back(pred("q"));
  walk_all(state, P(P::Sequence{std::move(members)}));
}

// Yields the parent (except for the root), the ex:q literal and the ex:r node.
void Alternative(benchmark::State& state) {
  std::vector<P> members;
  members.push_back(pred("p"));
  members.push_back(pred("q"));
  members.push_back(pred("r"));
  walk_all(state, P(P::Alternative{std::move(members)}));
}

void SinglePredicate(benchmark::State& state) {
  walk_all(state, pred("q"));
}

BENCHMARK(OneOrMore)->Unit(benchmark::kMillisecond);
BENCHMARK(ZeroOrMoreThenPredicate)->Unit(benchmark::kMillisecond);
BENCHMARK(Alternative)->Unit(benchmark::kMillisecond);
BENCHMARK(SinglePredicate)->Unit(benchmark::kMillisecond);

}  // namespace
