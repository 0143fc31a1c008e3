#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/default_message.hpp"
#include "engine/execute/result_blocks.hpp"
#include "engine/execute/result_writer.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/graph/term_order.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

std::string sh(std::string_view local_name) {
  return graph::iri(rdf::vocab::kSh, local_name);
}

// The component's name in the text block: its local name, with both qualified counts shown as
// the qualified value shape component.
std::string short_name(std::string_view component) {
  const std::string_view namespace_iri = rdf::vocab::kSh;
  if (!component.starts_with(namespace_iri)) return std::string(component);
  const std::string_view local = component.substr(namespace_iri.size());
  if (local == "QualifiedMinCountConstraintComponent" ||
      local == "QualifiedMaxCountConstraintComponent") {
    return "QualifiedValueShapeConstraintComponent";
  }
  return std::string(local);
}

std::string message_text(const rdf::Term& message) {
  return message.is_literal() ? message.value() : rdf::to_ntriples(message);
}

}  // namespace

namespace execute {

ResultWriter::ResultWriter(const CompiledShapes& compiled, rdf::Dataset& report,
                           const rdf::Dataset& data, graph::ReportClones& clones,
                           const Display& display, OutputBound& output)
    : compiled_(compiled),
      report_(report),
      data_(data),
      clones_(clones),
      display_(display),
      output_(output) {
  vocabulary_ = {.detail = sh("detail"),
                 .type = report_.intern(rdf::TermView::iri(rdf::vocab::kRdfType)),
                 .validation_result = sh("ValidationResult"),
                 .source_constraint_component = sh("sourceConstraintComponent"),
                 .source_shape = sh("sourceShape"),
                 .result_severity = sh("resultSeverity"),
                 .focus_node = sh("focusNode"),
                 .result_path = sh("resultPath"),
                 .value = sh("value"),
                 .source_constraint = sh("sourceConstraint"),
                 .result_message = sh("resultMessage")};
}

rdf::TermId ResultWriter::sh(std::string_view local_name) {
  return report_.intern(rdf::TermView::iri(engine::sh(local_name)));
}

Result<rdf::TermId> ResultWriter::copied(const rdf::Dataset& source, const rdf::Term& term) {
  if (!term.is_blank()) return report_.intern(term.view());
  const auto copy = VB_TRY(clones_.copy(source, report_, term.view()));
  return report_.intern(copy.view());
}

Result<void> ResultWriter::write(const rdf::Term& parent, std::string_view link,
                                 const Violation& violation, std::string& text) {
  VB_TRY(graph::subject(parent));
  ResultBlocks blocks;
  pending_.clear();
  const ResultBlocks::Index block =
      VB_TRY(write_with_details(report_.intern(parent.view()), sh(link), violation, 0, blocks));
  report_.insert_all(pending_);
  pending_.clear();
  blocks.render(block, text);
  return {};
}

// Depth first; the blocks of the details go into the tree below the result's own. Each block is
// counted as it will stand in the text, at its level of indentation, before the next is written.
Result<ResultBlocks::Index> ResultWriter::write_with_details(rdf::TermId parent, rdf::TermId link,
                                                             const Violation& violation,
                                                             std::size_t level,
                                                             ResultBlocks& blocks) {
  // A level here may take more stack than a level of the evaluation that nested the details did.
  if (rdf::StackGuard().exhausted()) {
    return fail(Error::runtime(
        "Validation path too deep!\nResult details nest deeper than the thread's stack allows"));
  }
  std::string own_text;
  const rdf::TermId result = VB_TRY(write_own(parent, link, violation, own_text));
  const std::span<const Violation> nested = violation.details.results();
  VB_TRY(output_.add_text(ResultBlocks::rendered_size(own_text, level, !nested.empty())));
  const ResultBlocks::Index block = blocks.add(std::move(own_text));
  std::vector<ResultBlocks::Index> details;
  details.reserve(nested.size());
  for (const Violation& detail : nested) {
    details.push_back(
        VB_TRY(write_with_details(result, vocabulary_.detail, detail, level + 1, blocks)));
  }
  blocks.set_details(block, std::move(details));
  return block;
}

// The messages of a result, sorted by their N-Triples text: its own, its shape's, or the
// component's default.
Result<std::vector<rdf::Term>> ResultWriter::messages(const Violation& violation,
                                                      const std::string& focus_text) {
  const Shape& shape = compiled_.shapes()[violation.shape];
  std::vector<rdf::Term> messages;
  if (violation.messages) {
    messages = *violation.messages;
  } else if (!shape.messages.empty()) {
    messages = shape.messages;
  } else if (!violation.message.empty()) {
    messages.push_back(rdf::Term::literal(violation.message));
  } else {
    messages.push_back(rdf::Term::literal(
        VB_TRY(execute::default_message(compiled_, violation, focus_text, display_))));
  }
  sort_by_text(messages);
  return messages;
}

// The result's own triples and block lines, without its details. Kept out of line so that the
// frames of the recursion over details stay small: details nest as deep as the evaluation
// descended.
[[gnu::noinline]] Result<rdf::TermId> ResultWriter::write_own(rdf::TermId parent, rdf::TermId link,
                                                              const Violation& violation,
                                                              std::string& text) {
  const rdf::Dataset& shapes_graph = compiled_.shapes_graph();
  const Shape& shape = compiled_.shapes()[violation.shape];
  const std::string focus_text = VB_TRY(display_.term(violation.focus, Display::Side::Data));
  const std::vector<rdf::Term> messages = VB_TRY(this->messages(violation, focus_text));
  // The optional terms, each copied from the graph it belongs to.
  const struct {
    rdf::TermId predicate;
    const std::optional<rdf::Term>& term;
    const rdf::Dataset& source;
  } optional_terms[] = {{vocabulary_.result_path, violation.path, shapes_graph},
                        {vocabulary_.value, violation.value, data_},
                        {vocabulary_.source_constraint, violation.source_constraint, shapes_graph}};
  const auto present = std::ranges::count_if(
      optional_terms, [](const auto& optional) { return optional.term.has_value(); });
  // The link, the type, the component, the source shape, the severity and the focus node, then
  // the optional terms and the messages.
  VB_TRY(output_.add_triples(6 + static_cast<std::uint64_t>(present) + messages.size()));

  const rdf::TermId result = report_.fresh_blank_node();
  // Blank nodes of the shapes graph and of the data are copied into the report before they are
  // written, and written as the copies stand: two documents may use the same label for
  // unrelated nodes.
  const rdf::TermId source_shape = VB_TRY(copied(shapes_graph, shape.node));
  const rdf::TermId focus = VB_TRY(copied(data_, violation.focus));
  add(parent, link, result);
  add(result, vocabulary_.type, vocabulary_.validation_result);
  add(result, vocabulary_.source_constraint_component,
      report_.intern(rdf::TermView::iri(violation.component)));
  add(result, vocabulary_.source_shape, source_shape);
  add(result, vocabulary_.result_severity, report_.intern(rdf::TermView::iri(shape.severity)));
  add(result, vocabulary_.focus_node, focus);
  for (const auto& [predicate, term, source] : optional_terms) {
    if (!term) continue;
    add(result, predicate, VB_TRY(copied(source, *term)));
  }
  for (const rdf::Term& message : messages) {
    add(result, vocabulary_.result_message, report_.intern(message.view()));
  }

  const bool is_violation = shape.severity == engine::sh("Violation");
  text += is_violation ? "Constraint Violation" : "Validation Result";
  text += " in " + short_name(violation.component) + " (" + violation.component + "):\n";
  text += "\tSeverity: " + Display::iri_in(shape.severity, display_.shapes_namespaces) + "\n";
  text += "\tSource Shape: " + VB_TRY(display_.term(shape.node, Display::Side::Shapes)) + "\n";
  text += "\tFocus Node: " + focus_text + "\n";
  if (violation.value) {
    text += "\tValue Node: " + VB_TRY(display_.term(*violation.value, Display::Side::Data)) + "\n";
  }
  if (violation.path) {
    text +=
        "\tResult Path: " + VB_TRY(display_.term(*violation.path, Display::Side::Shapes)) + "\n";
  }
  if (violation.source_constraint) {
    text += "\tSource Constraint: " +
            VB_TRY(display_.term(*violation.source_constraint, Display::Side::Shapes)) + "\n";
  }
  for (const rdf::Term& message : messages) text += "\tMessage: " + message_text(message) + "\n";
  return result;
}

}  // namespace execute
}  // namespace engine
