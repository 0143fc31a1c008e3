// Speed of the graph services around reports and ontologies: rendering and copying report terms,
// inoculation and the OWL RL datatype axioms, over generated graphs.

#include <string>

#include <benchmark/benchmark.h>

#include "engine/display/display.hpp"
#include "engine/graph/report_clones.hpp"
#include "engine/inference/axioms.hpp"
#include "engine/ontology.hpp"
#include "rdf/dataset.hpp"
#include "rdf/vocabulary.hpp"

namespace {

// Namespace of every generated IRI; kNamespaces maps the prefix "ex" to it for rendering.
const std::string kEx = "http://example.org/";

// Writes kEx plus local into the caller's buffer and returns a view of that buffer, so the view
// holds only until the buffer is written again; that is why callers keep separate buffers (s, p,
// o) for terms used in the same add call.
rdf::TermView ex(std::string& buffer, std::string_view local) {
  buffer = kEx;
  buffer += local;
  return rdf::TermView::iri(buffer);
}

// prefix followed by the number (appending sidesteps a false -Wrestrict of g++ 12).
std::string numbered(std::string_view prefix, int i) {
  std::string text(prefix);
  text += std::to_string(i);
  return text;
}

// Inserts the triple with no graph name, into the default graph that the render benchmarks pass as
// rdf::kDefaultGraph.
void add(rdf::Dataset& d, rdf::TermView s, rdf::TermView p, rdf::TermView o) {
  d.insert(rdf::QuadView{s, p, o, std::nullopt});
}

// An RDF list of `cells` blank cells, each holding a small blank record.
rdf::Dataset long_list(int cells) {
  rdf::Dataset d;
  std::string p, o;
  std::string first(rdf::vocab::kRdf), rest(rdf::vocab::kRdf);
  first += "first";
  rest += "rest";
  // Four quads per cell: cell ci links rdf:first to record ri and rdf:rest to c(i+1), and ri
  // carries a value and a kind; cells = 2 gives 8 quads, and the last rest names c2, which has no
  // triples of its own.
  for (int i = 0; i < cells; ++i) {
    const std::string cell = numbered("c", i), next = numbered("c", i + 1),
                      record = numbered("r", i);
    add(d, rdf::TermView::blank(cell), rdf::TermView::iri(first), rdf::TermView::blank(record));
    add(d, rdf::TermView::blank(cell), rdf::TermView::iri(rest), rdf::TermView::blank(next));
    add(d, rdf::TermView::blank(record), ex(p, "value"), rdf::TermView::literal(std::to_string(i)));
    add(d, rdf::TermView::blank(record), ex(p, "kind"), ex(o, "Record"));
  }
  return d;
}

// Levels of `width` blank nodes, each linking to every node of the next level.
rdf::Dataset many_paths(int levels, int width) {
  rdf::Dataset d;
  std::string p;
  // Labels join level and index, e.g. level 2, index 3 gives n2_3.
  auto node = [](int level, int i) { return numbered("n", level) + numbered("_", i); };
  // levels - 1 layers of width * width edges: 30 levels of width 2 make only 116 quads, yet n0_0
  // reaches the last level by 2^29 distinct paths.
  for (int level = 0; level + 1 < levels; ++level)
    for (int from = 0; from < width; ++from)
      for (int to = 0; to < width; ++to)
        add(d, rdf::TermView::blank(node(level, from)), ex(p, "p"),
            rdf::TermView::blank(node(level + 1, to)));
  return d;
}

const engine::Namespaces kNamespaces = {{"ex", kEx}, {"rdf", std::string(rdf::vocab::kRdf)}};

void BM_RenderListHead(benchmark::State& state) {
  // Built once outside the timed loop; 1000 and 100000 cells give 4000 and 400000 quads, and each
  // iteration renders from the head cell c0.
  const rdf::Dataset d = long_list(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        engine::Display::inner(rdf::TermView::blank("c0"), d, rdf::kDefaultGraph, kNamespaces));
  }
}
BENCHMARK(BM_RenderListHead)->Arg(1000)->Arg(100000);

void BM_RenderManyPaths(benchmark::State& state) {
  const rdf::Dataset d = many_paths(30, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        engine::Display::inner(rdf::TermView::blank("n0_0"), d, rdf::kDefaultGraph, kNamespaces));
  }
}
BENCHMARK(BM_RenderManyPaths)->Arg(2)->Arg(8);

void BM_CopyListIntoReport(benchmark::State& state) {
  const rdf::Dataset d = long_list(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Report, output bound and cloner are fresh each iteration, so every copy starts from an empty
    // report; the rate counts source quads, 400000 per iteration at 100000 cells.
    rdf::Dataset report;
    engine::OutputBound output;
    engine::graph::ReportClones clones(output);
    benchmark::DoNotOptimize(clones.copy(d, report, rdf::TermView::blank("c0")));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.size()));
}
BENCHMARK(BM_CopyListIntoReport)->Arg(100000)->Unit(benchmark::kMillisecond);

// Classes with a restriction each, named individuals with a few facts each, and unrelated
// triples inoculation leaves behind.
rdf::Dataset generated_ontology(int classes) {
  rdf::Dataset d;
  std::string s, p, o;
  const std::string owl(rdf::vocab::kOwl), rdfs(rdf::vocab::kRdfs);
  const rdf::TermView type = rdf::TermView::iri(rdf::vocab::kRdfType);
  const std::string owl_class = owl + "Class", sub_class = rdfs + "subClassOf",
                    restriction = owl + "Restriction", on_property = owl + "onProperty",
                    some = owl + "someValuesFrom", individual = owl + "NamedIndividual";
  // Nine quads per class, so the 110000 classes of BM_Inoculate give 990000 quads.
  for (int i = 0; i < classes; ++i) {
    const std::string n = std::to_string(i), r = "r" + n;
    add(d, ex(s, "C" + n), type, rdf::TermView::iri(owl_class));
    add(d, ex(s, "C" + n), rdf::TermView::iri(sub_class), rdf::TermView::blank(r));
    add(d, rdf::TermView::blank(r), type, rdf::TermView::iri(restriction));
    add(d, rdf::TermView::blank(r), rdf::TermView::iri(on_property), ex(o, "p" + n));
    add(d, rdf::TermView::blank(r), rdf::TermView::iri(some), ex(o, "D" + n));
    add(d, ex(s, "i" + n), type, rdf::TermView::iri(individual));
    // The modulo closes the knows chain into a ring: with 3 classes, i2 knows i0; with 0 classes
    // the loop never runs, so there is no division by zero.
    add(d, ex(s, "i" + n), ex(p, "knows"), ex(o, numbered("i", (i + 1) % classes)));
    add(d, ex(s, "i" + n), ex(p, "name"), rdf::TermView::literal("name " + n));
    add(d, ex(s, "other" + n), ex(p, "unrelated"), ex(o, "x"));
  }
  d.freeze_terms();
  return d;
}

void BM_Inoculate(benchmark::State& state) {
  const rdf::Dataset ontology = generated_ontology(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh empty target per iteration, so every run inoculates the whole ontology into an empty
    // dataset.
    rdf::Dataset data;
    engine::ontology::inoculate(data, ontology);
    benchmark::DoNotOptimize(data.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ontology.size()));
}
BENCHMARK(BM_Inoculate)->Arg(110000)->Unit(benchmark::kMillisecond);

void BM_OwlAxioms(benchmark::State& state) {
  rdf::Dataset base;
  std::string s, p;
  const std::string xsd(rdf::vocab::kXsd);
  const std::string datatypes[] = {xsd + "int", xsd + "string", xsd + "boolean", xsd + "date"};
  // Subjects cycle through 1000 names, predicates through 7 and datatypes through 4, and the
  // object text differs for each i, so no two quads coincide; i = 9 gives s9, p2 and "9" typed
  // xsd:string.
  for (int i = 0; i < state.range(0); ++i) {
    add(base, ex(s, numbered("s", i % 1000)), ex(p, numbered("p", i % 7)),
        rdf::TermView::typed(std::to_string(i), datatypes[i % 4]));
  }
  base.freeze_terms();
  for (auto _ : state) {
    // The copy is made with timing paused so only the axioms are measured, and each iteration
    // starts from the unchanged base.
    state.PauseTiming();
    rdf::Dataset d = base;
    state.ResumeTiming();
    engine::inference::axioms::owl(d, true);
    benchmark::DoNotOptimize(d.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(base.size()));
}
BENCHMARK(BM_OwlAxioms)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
