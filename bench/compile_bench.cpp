// Compilation of a generated shapes graph: 1,000 node shapes with 10 property shapes each, core
// constraints of every kind, a SPARQL constraint on one node shape in ten and three custom
// SPARQL-based components applied. BM_ReadAndLowerEveryShape times only reading and lowering the
// shapes (per shape); BM_CompileWithNamespaces times the whole compilation and reports its peak
// heap use beside the size of the shapes dataset it starts from.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/compile/path_cache.hpp"
#include "engine/compile/shape_lowering.hpp"
#include "engine/compile/shape_set.hpp"
#include "engine/graph/parse.hpp"
#include "engine/graph/term_order.hpp"

// Heap accounting for the peak-memory figures: every operator new of the program is counted.
namespace {

// The number of bytes currently held, summed from malloc_usable_size, so it can exceed the sizes
// requested. Both counters are atomic because operator new may be called from any thread.
// BM_CompileWithNamespaces resets peak_bytes to the live count before each compilation, so
// peak_bytes holds the highest live count seen since that reset.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Throwing on a null block keeps the replacement operator new's throwing contract. fetch_add
// returns the old total, so the block's size is added again to get the new one. The loop raises
// peak_bytes only while the new total is larger. On failure, compare_exchange_weak reloads peak.
// For example, with peak 100 and now 120 it stores 120. If another thread stored 150 first, peak
// reloads as 150 and the loop ends.
void* counted(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now =
      live_bytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

// Subtracts the same usable size that counted added. Blocks from both malloc and aligned_alloc go
// back through free. A null block changes nothing, as deleting null must do.
void release(void* block) noexcept {
  if (block == nullptr) return;
  live_bytes.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up. For
// example, size 40 with alignment 64 gives (40 + 63) / 64 * 64 = 64, and size 0 first becomes 1,
// then 64.
void* aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  return counted(
      std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align));
}

}  // namespace

// A zero-size request becomes one byte so that malloc(0) cannot hand back null, which counted
// would turn into bad_alloc.
void* operator new(std::size_t size) {
  return counted(std::malloc(std::max<std::size_t>(size, 1)));
}
// The array form goes through the scalar form, so each allocation is counted exactly once.
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return aligned(size, alignment);
}
// Every delete form, sized or aligned, ends in release. The size and alignment arguments are not
// needed because malloc_usable_size recovers the size from the block itself.
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}

namespace {

constexpr int kNodeShapes = 1'000;
constexpr int kPropertiesPerShape = 10;
// Target classes cycle through i % kClasses, so each of the 50 classes is targeted by 20 of the
// 1,000 node shapes.
constexpr int kClasses = 50;

const char* const kDeclarations = R"(
@prefix ex: <http://example.org/> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

ex:Prefixes sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/"^^xsd:anyURI ] .

ex:IsInt a sh:NodeShape ; sh:datatype xsd:integer .
ex:IsString a sh:NodeShape ; sh:datatype xsd:string .
ex:Small a sh:NodeShape ; sh:maxInclusive 10 .

ex:MaxWordsComponent a sh:ConstraintComponent ;
  sh:parameter [ sh:path ex:maxWords ] ;
  sh:propertyValidator ex:MaxWordsValidator .
ex:MaxWordsValidator a sh:SPARQLSelectValidator ; sh:message "{?value} has too many words" ;
  sh:prefixes ex:Prefixes ;
  sh:select """SELECT $this ?value WHERE {
    $this $PATH ?value . FILTER (STRLEN(STR(?value)) > $maxWords * 8) }""" .

ex:PrefixComponent a sh:ConstraintComponent ;
  sh:parameter [ sh:path ex:requiredPrefix ] ;
  sh:validator ex:PrefixValidator .
ex:PrefixValidator a sh:SPARQLAskValidator ; sh:message "Wrong prefix" ;
  sh:ask """ASK { FILTER (STRSTARTS(STR($value), $requiredPrefix)) }""" .

ex:RangeComponent a sh:ConstraintComponent ;
  sh:parameter [ sh:path ex:low ] , [ sh:path ex:high ; sh:optional true ] ;
  sh:nodeValidator ex:RangeValidator .
ex:RangeValidator a sh:SPARQLSelectValidator ; sh:prefixes ex:Prefixes ;
  sh:select """SELECT $this WHERE {
    $this ex:prop0 ?v . FILTER (?v < $low || (BOUND($high) && ?v > $high)) }""" .
)";

// Which optional parts shape i gets depends on its number. For example, i = 70 gets an sh:sparql
// constraint (70 % 10 == 0) and ex:low 0 ; ex:high 170 (70 % 7 == 0). It is not closed (70 % 20 !=
// 5) and has no ex:requiredPrefix (70 % 3 != 0).
std::string node_shape(int i) {
  const std::string n = std::to_string(i);
  const std::string shape = "ex:Node" + n;
  std::string text = shape + " a sh:NodeShape ; sh:targetClass ex:Class" +
                     std::to_string(i % kClasses) + " ;\n  sh:property";
  for (int k = 0; k < kPropertiesPerShape; ++k) {
    // The first name is preceded by a space and the rest by ", ", giving "sh:property ex:Node3_p0,
    // ex:Node3_p1, ...".
    text += (k ? ", " : " ") + shape + "_p" + std::to_string(k);
  }
  // Each optional part begins with " ;\n", so the predicate-object list stays valid Turtle up to
  // the closing " .\n".
  if (i % 10 == 0) text += " ;\n  sh:sparql ex:Sparql" + n;
  if (i % 20 == 5) {
    text += " ;\n  sh:closed true ; sh:ignoredProperties ( rdf:type ex:prop0 ex:prop1 )";
  }
  if (i % 7 == 0) text += " ;\n  ex:low 0 ; ex:high " + std::to_string(100 + i);
  text += " .\n";
  // The SPARQL constraint is written as its own statement after the shape's statement closes, and
  // its FILTER threshold is the shape's number.
  if (i % 10 == 0) {
    text += "ex:Sparql" + n +
            " a sh:SPARQLConstraint ; sh:message \"Too large\" ; sh:prefixes ex:Prefixes ;\n"
            "  sh:select \"\"\"SELECT $this ?value WHERE { $this ex:prop0 ?value . "
            "FILTER (?value > " +
            n + ") }\"\"\" .\n";
  }
  // Each property shape becomes a separate subject statement named like the references listed
  // under sh:property above.
  const auto property = [&](int k, const std::string& body) {
    text += shape + "_p" + std::to_string(k) + " " + body + " .\n";
  };
  property(0,
           "sh:path ex:prop0 ; sh:datatype xsd:integer ; sh:minCount 1 ; sh:maxCount 1 ; "
           "sh:minInclusive 0 ; sh:maxExclusive 1000");
  // Only shapes whose number is a multiple of 3 (334 of the 1,000) apply the PrefixComponent
  // through ex:requiredPrefix.
  property(1, std::string("sh:path ex:prop1 ; sh:datatype xsd:string ; sh:minLength 1 ; ") +
                  "sh:maxLength 50 ; sh:pattern \"^[A-Z][a-z]+$\" ; sh:flags \"i\"" +
                  (i % 3 == 0 ? " ; ex:requiredPrefix \"http://example.org/\"" : ""));
  property(2, "sh:path ex:prop2 ; sh:nodeKind sh:IRI ; sh:class ex:Class" +
                  std::to_string((i + 1) % kClasses));
  property(3, "sh:path ( ex:prop3 ex:sub ) ; sh:languageIn ( \"en\" \"de\" ) ; sh:uniqueLang true");
  property(4,
           "sh:path ex:prop4 ; sh:minExclusive 0.5 ; sh:maxInclusive 99.5 ; sh:lessThan ex:prop0 "
           "; sh:lessThanOrEquals ex:prop5");
  property(5,
           "sh:path ex:prop5 ; sh:equals ex:prop5b ; sh:disjoint ex:prop6 ; "
           "sh:in ( \"a\" \"b\" \"c\" 1 2 ) ; sh:hasValue \"a\"");
  // sh:node points at the next node shape and wraps from ex:Node999 to ex:Node0, so every
  // reference names a shape in the same text.
  property(6, "sh:path [ sh:inversePath ex:prop6 ] ; sh:node ex:Node" +
                  std::to_string((i + 1) % kNodeShapes) + " ; sh:not ex:Small");
  property(7,
           "sh:path ex:prop7 ; sh:or ( ex:IsInt ex:IsString ) ; sh:and ( ex:IsInt ex:Small ) ; "
           "sh:xone ( ex:IsInt ex:IsString )");
  property(8,
           "sh:path [ sh:alternativePath ( ex:prop8 [ sh:zeroOrMorePath ex:next ] ) ] ; "
           "sh:qualifiedValueShape ex:IsInt ; sh:qualifiedMinCount 1 ; sh:qualifiedMaxCount 3 ; "
           "sh:qualifiedValueShapesDisjoint true");
  // ex:maxWords runs from 1 to 5, so the MaxWordsComponent is applied to every shape with varying
  // values.
  property(9, "sh:path ex:prop9 ; sh:severity sh:Warning ; sh:name \"words\" ; ex:maxWords " +
                  std::to_string(i % 5 + 1));
  return text;
}

// The text is built once in a function-local static. BM_CompileWithNamespaces calls this first so
// that building the string is not charged to the parsed dataset.
const std::string& shapes_text() {
  static const std::string text = [] {
    std::string out = kDeclarations;
    for (int i = 0; i < kNodeShapes; ++i) out += node_shape(i);
    return out;
  }();
  return text;
}

// Each call parses the text again and returns a fresh dataset.
rdf::Dataset parsed_shapes() {
  return engine::graph::parse(shapes_text(), rdf::Syntax::Turtle, std::nullopt).value();
}

// What compilation has ready before its per-shape loop; kept out of the per-shape timing.
struct Prepared {
  // Members are initialised in declaration order, so shapes is parsed before paths and components
  // read it. Moving shapes below them would have them read an empty dataset.
  rdf::Dataset shapes = parsed_shapes();
  engine::structural::PathCache paths = engine::compile::path_cache(shapes).value();
  std::vector<engine::components::Component> components =
      engine::components::Component::discover(shapes).value();
  std::vector<rdf::Term> nodes;
  engine::ShapeIndex index;

  // The shape terms are sorted by their text, and index maps each term to its position in that
  // sorted list.
  Prepared() {
    const engine::compile::TermSet set = engine::compile::shape_set(shapes).value();
    nodes.assign(set.begin(), set.end());
    engine::sort_by_text(nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) index.emplace(nodes[i], i);
  }
};

// Prepared is built outside the timed loop. Each iteration reads and lowers every shape, and
// constraints is reset each time so the counter reports one pass.
void BM_ReadAndLowerEveryShape(benchmark::State& state) {
  const Prepared prepared;
  const engine::Functions functions;
  const engine::compile::LoweringContext context{
      prepared.shapes, prepared.index, prepared.components, {}};
  std::size_t constraints = 0;
  for (auto _ : state) {
    constraints = 0;
    for (const rdf::Term& node : prepared.nodes) {
      auto read = engine::structural::read_shape(prepared.shapes, node, prepared.paths, false,
                                                 functions, prepared.components);
      auto shape = engine::compile::lower_shape(std::move(read.value()), context);
      constraints += shape.value().constraints.size();
      benchmark::DoNotOptimize(shape);
    }
  }
  const auto shapes = static_cast<double>(prepared.nodes.size());
  state.counters["shapes"] = shapes;
  state.counters["constraints"] = static_cast<double>(constraints);
  // kIsIterationInvariantRate multiplies the shape count by the iterations and divides by the
  // time, giving shapes per second. kInvert turns that into seconds per shape.
  state.counters["time_per_shape"] = benchmark::Counter(
      shapes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadAndLowerEveryShape)->Unit(benchmark::kMillisecond);

void BM_CompileWithNamespaces(benchmark::State& state) {
  shapes_text();  // built first, so that only the parsed dataset is counted below
  // The difference between these two readings is the heap growth caused by parsing alone.
  const std::size_t before_parse = live_bytes.load();
  const rdf::Dataset shapes = parsed_shapes();
  const std::size_t dataset_bytes = live_bytes.load() - before_parse;
  std::size_t peak_extra = 0;
  std::size_t kept = 0;
  std::size_t count = 0;
  for (auto _ : state) {
    // The copy is made with timing paused. The baseline is read after the copy, so the copy counts
    // as already present when the compiled object's own growth is measured.
    state.PauseTiming();
    rdf::Dataset copy = shapes;
    const std::size_t baseline = live_bytes.load();
    // Resetting the peak to the baseline makes peak_extra measure only the growth during this
    // compilation.
    peak_bytes.store(baseline);
    state.ResumeTiming();
    auto compiled = engine::CompiledShapes::compile_with_namespaces(
        std::move(copy), false, true, {{"ex", "http://example.org/"}});
    state.PauseTiming();
    count = compiled.value().shapes().size();
    // These figures are overwritten each iteration, so the counters report the last run.
    peak_extra = peak_bytes.load() - baseline;
    // What the compiled object keeps, the moved-in dataset no longer counted.
    kept = live_bytes.load() + dataset_bytes - baseline;
    // Assigning an empty Result destroys the compiled shapes while timing is paused. The
    // destruction is therefore not timed, and the next baseline starts without it.
    compiled = engine::Result<engine::CompiledShapes>();
    state.ResumeTiming();
  }
  state.counters["shapes"] = static_cast<double>(count);
  state.counters["text_MiB"] = static_cast<double>(shapes_text().size()) / (1 << 20);
  state.counters["dataset_MiB"] = static_cast<double>(dataset_bytes) / (1 << 20);
  // Peak heap during compilation, the dataset handed in included, against that dataset.
  state.counters["peak_vs_dataset"] =
      static_cast<double>(peak_extra + dataset_bytes) / static_cast<double>(dataset_bytes);
  // A ratio of 1 would mean the compiled object keeps as much heap as the dataset it was given.
  state.counters["kept_vs_dataset"] =
      static_cast<double>(kept) / static_cast<double>(dataset_bytes);
}
BENCHMARK(BM_CompileWithNamespaces)->Unit(benchmark::kMillisecond);

}  // namespace
