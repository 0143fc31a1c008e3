#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/error.hpp"
#include "engine/execute/result_blocks.hpp"
#include "engine/execute/violation.hpp"
#include "engine/graph/report_clones.hpp"
#include "engine/output_bound.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

class CompiledShapes;

namespace execute {

// Writes results into one report graph and their blocks of report text. The report's own
// vocabulary is interned once for all the results of a run, and the triples go in as ids. The
// triples and the text count against the run's output bound as they are written: details may
// repeat one evaluation's results along every path that reaches it.
class ResultWriter {
 public:
  ResultWriter(const CompiledShapes& compiled, rdf::Dataset& report, const rdf::Dataset& data,
               graph::ReportClones& clones, const Display& display, OutputBound& output);

  // Writes one result and its details under `parent`, linked by sh:{link}, and appends its
  // block to `text`.
  Result<void> write(const rdf::Term& parent, std::string_view link, const Violation& violation,
                     std::string& text);

 private:
  struct Vocabulary {
    rdf::TermId detail, type, validation_result, source_constraint_component, source_shape,
        result_severity, focus_node, result_path, value, source_constraint, result_message;
  };

  Result<ResultBlocks::Index> write_with_details(rdf::TermId parent, rdf::TermId link,
                                                 const Violation& violation, std::size_t level,
                                                 ResultBlocks& blocks);
  Result<rdf::TermId> write_own(rdf::TermId parent, rdf::TermId link, const Violation& violation,
                                std::string& text);
  Result<std::vector<rdf::Term>> messages(const Violation& violation,
                                          const std::string& focus_text);
  // Triples wait in `pending_` until the result and its details are written, and then go in at
  // once, which is cheaper than one by one.
  void add(rdf::TermId subject, rdf::TermId predicate, rdf::TermId object) {
    pending_.push_back(rdf::QuadIds{subject, predicate, object, rdf::kDefaultGraph});
  }
  // A blank node of a source, copied into the report with its description; other terms as they
  // are. Fails past the bound on the report's copies.
  Result<rdf::TermId> copied(const rdf::Dataset& source, const rdf::Term& term);
  rdf::TermId sh(std::string_view local_name);

  const CompiledShapes& compiled_;
  rdf::Dataset& report_;
  const rdf::Dataset& data_;
  graph::ReportClones& clones_;
  const Display& display_;
  OutputBound& output_;
  Vocabulary vocabulary_;
  std::vector<rdf::QuadIds> pending_;
};

}  // namespace execute
}  // namespace engine
