/*
 * Runs a whole validation. Rule expansion comes first. Then each selected, active shape is
 * evaluated in compiled order over the data, or over a union view when named graphs exist. Last,
 * the report graph and text are written. One OutputBound counts the warnings, report triples and
 * text against the limits. One ShapesBlankNodes keeps each shapes-graph blank node the same
 * data-side node from the rules through evaluation to the report. The result blocks are written
 * one per violation and then sorted as strings.
 */
#include "engine/execute/validation_run.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/execute/constraint_evaluation.hpp"
#include "engine/execute/result_writer.hpp"
#include "engine/execute/rule_expansion.hpp"
#include "engine/execute/run_data.hpp"
#include "engine/execute/shape_selection.hpp"
#include "engine/execute/target_questions.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/graph/union_view.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::execute {

namespace {

// allow_warnings excuses both sh:Warning and sh:Info, while allow_infos excuses only sh:Info. Any
// other severity, sh:Violation included, is never excused.
bool excused(const std::string& severity, const Options& options) {
  const std::string warning = graph::iri(rdf::vocab::kSh, "Warning");
  const std::string info = graph::iri(rdf::vocab::kSh, "Info");
  if (options.allow_warnings && (severity == warning || severity == info)) return true;
  return options.allow_infos && severity == info;
}

// The four standard prefixes are appended after the given namespaces rather than replacing them.
Namespaces with_standard_prefixes(Namespaces namespaces) {
  namespaces.emplace_back("sh", std::string(rdf::vocab::kSh));
  namespaces.emplace_back("rdf", std::string(rdf::vocab::kRdf));
  namespaces.emplace_back("rdfs", std::string(rdf::vocab::kRdfs));
  namespaces.emplace_back("xsd", std::string(rdf::vocab::kXsd));
  return namespaces;
}

}  // namespace

Result<ValidationOutcome> validate(const CompiledShapes& compiled, rdf::Dataset& data,
                                   const Options& options, MatchAllowance& matching,
                                   OutputLimits limits) {
  const std::vector<Shape>& shapes = compiled.shapes();
  OutputBound output(limits);
  Evaluation evaluation(options.max_validation_depth, output);
  graph::ShapesBlankNodes blank_nodes(compiled.shapes_graph());
  // Rules change data in place, so the union view and RunData built below see the inferred
  // triples.
  evaluation.warnings() =
      VB_TRY(expand_rules(compiled, data, options, blank_nodes, matching, output));

  // Named graphs are validated as if their triples were in the default graph.
  std::unique_ptr<rdf::Dataset> union_view;
  if (data.named_graphs_size() > 0) {
    union_view = std::make_unique<rdf::Dataset>(graph::with_union(data));
  }
  // Without named graphs, no copy is made and evaluation runs on data itself.
  rdf::Dataset& evaluated = union_view ? *union_view : data;
  // RunData is built only after expansion, because its caches must not outlive a change to the
  // triples.
  RunData run(compiled, evaluated, blank_nodes, matching);

  std::vector<Violation> results;
  const ShapeSelection selection(options.use_shapes);
  for (std::size_t index : compiled.order()) {
    const Shape& shape = shapes[index];
    if (!selection.walks(shape.node) || shape.deactivated) continue;
    const std::vector<rdf::TermId> focus = VB_TRY(selected_focus_ids(shape.targets, run, options));
    // The count before the batch limits the abort check to this shape's new results.
    const std::size_t before = results.size();
    VB_TRY(evaluate_batch(index, focus, run, results, evaluation));
    // A walk that stops early never stops on a result the allow flags excuse: that would report
    // data as conforming while later shapes were never looked at.
    if (options.abort_on_first && std::any_of(results.begin() + static_cast<std::ptrdiff_t>(before),
                                              results.end(), [&](const Violation& v) {
                                                return !excused(shapes[v.shape].severity, options);
                                              })) {
      break;
    }
  }
  VB_TRY(evaluation.bound_kept());

  ValidationOutcome outcome;
  // Conformance holds when every result is excused, so an empty result list conforms.
  outcome.conforms = std::ranges::all_of(
      results, [&](const Violation& v) { return excused(shapes[v.shape].severity, options); });
  const rdf::Term report_node(outcome.report.term(outcome.report.fresh_blank_node()));
  const std::string sh = std::string(rdf::vocab::kSh);
  // The two report triples are counted against the bound before they are added.
  VB_TRY(output.add_triples(2));
  for (auto [predicate, object] :
       {std::pair{std::string(rdf::vocab::kRdfType), rdf::Term::iri(sh + "ValidationReport")},
        std::pair{sh + "conforms", rdf::Term::typed(outcome.conforms ? "true" : "false",
                                                    std::string(rdf::vocab::kXsdBoolean))}}) {
    VB_TRY(graph::add(outcome.report, report_node, predicate, object));
  }
  outcome.text =
      std::string("Validation Report\nConforms: ") + (outcome.conforms ? "True" : "False") + "\n";
  // The results header appears only when there is at least one result.
  if (!results.empty()) outcome.text += "Results (" + std::to_string(results.size()) + "):\n";
  VB_TRY(output.add_text(outcome.text.size()));

  const Display display{.shapes_namespaces = with_standard_prefixes(compiled.namespaces()),
                        .data_namespaces = with_standard_prefixes(options.namespaces),
                        .data = data,
                        .shapes = compiled.shapes_graph(),
                        .output = output};
  graph::ReportClones clones(output);
  ResultWriter writer(compiled, outcome.report, evaluated, clones, display, output);
  std::vector<std::string> blocks;
  blocks.reserve(results.size());
  for (const Violation& violation : results) {
    std::string& block = blocks.emplace_back();
    VB_TRY(writer.write(report_node, "result", violation, block));
  }
  // Sorting the whole blocks as strings makes the text independent of shape order. The sort is
  // stable, so identical blocks keep their order.
  std::ranges::stable_sort(blocks);
  for (const std::string& block : blocks) outcome.text += block;
  // The warnings are moved out last, after everything that could still fail.
  outcome.warnings = std::move(evaluation.warnings());
  return outcome;
}

}  // namespace engine::execute
