#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/default_message.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/graph/term_order.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/stack_guard.hpp"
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

// Appends every line of a detail's block indented by two tabs.
void append_indented(std::string& text, std::string_view block) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    text += "\t\t";
    text += line;
    text += '\n';
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
}

// Writes the result's own triples and block lines, without its details, and returns its node.
// Kept out of line so that the frames of the recursion over details stay small: details nest as
// deep as the evaluation descended.
[[gnu::noinline]] Result<rdf::Term> write_own_result(
    const CompiledShapes& compiled, rdf::Dataset& report, const rdf::Term& parent,
    std::string_view link, const Violation& violation, const rdf::Dataset& data, std::string& text,
    graph::ReportClones& clones, const Display& display) {
  const rdf::Dataset& shapes_graph = compiled.shapes_graph();
  const Shape& shape = compiled.shapes()[violation.shape];
  const rdf::Term result(report.term(report.fresh_blank_node()));
  // Blank nodes of the shapes graph and of the data are copied into the report before they are
  // written, and written as the copies stand: two documents may use the same label for
  // unrelated nodes.
  auto source_shape = clones.copy(shapes_graph, report, shape.node);
  if (!source_shape) return fail(std::move(source_shape.error()));
  auto focus = clones.copy(data, report, violation.focus);
  if (!focus) return fail(std::move(focus.error()));
  struct Triple {
    const rdf::Term& subject;
    std::string predicate;
    rdf::Term object;
  };
  std::vector<Triple> triples;
  triples.push_back({parent, sh(link), result});
  triples.push_back(
      {result, std::string(rdf::vocab::kRdfType), rdf::Term::iri(sh("ValidationResult"))});
  triples.push_back({result, sh("sourceConstraintComponent"), rdf::Term::iri(violation.component)});
  triples.push_back({result, sh("sourceShape"), std::move(*source_shape)});
  triples.push_back({result, sh("resultSeverity"), rdf::Term::iri(shape.severity)});
  triples.push_back({result, sh("focusNode"), std::move(*focus)});
  // The optional terms, each copied from the graph it belongs to.
  const struct {
    std::string_view predicate;
    const std::optional<rdf::Term>& term;
    const rdf::Dataset& source;
  } optional_terms[] = {{"resultPath", violation.path, shapes_graph},
                        {"value", violation.value, data},
                        {"sourceConstraint", violation.source_constraint, shapes_graph}};
  for (const auto& [predicate, term, source] : optional_terms) {
    if (!term) continue;
    auto copied = clones.copy(source, report, *term);
    if (!copied) return fail(std::move(copied.error()));
    triples.push_back({result, sh(predicate), std::move(*copied)});
  }
  const std::string focus_text = display.term(violation.focus, Display::Side::Data);
  std::vector<rdf::Term> messages;
  if (violation.messages) {
    messages = *violation.messages;
  } else if (!shape.messages.empty()) {
    messages = shape.messages;
  } else {
    messages.push_back(
        rdf::Term::literal(violation.message.empty()
                               ? execute::default_message(compiled, violation, focus_text, display)
                               : violation.message));
  }
  sort_by_text(messages);
  for (const rdf::Term& message : messages)
    triples.push_back({result, sh("resultMessage"), message});
  for (Triple& triple : triples) {
    auto added =
        graph::add(report, triple.subject, std::move(triple.predicate), std::move(triple.object));
    if (!added) return fail(std::move(added.error()));
  }

  const bool is_violation = shape.severity == sh("Violation");
  text += is_violation ? "Constraint Violation" : "Validation Result";
  text += " in " + short_name(violation.component) + " (" + violation.component + "):\n";
  text += "\tSeverity: " + Display::iri_in(shape.severity, display.shapes_namespaces) + "\n";
  text += "\tSource Shape: " + display.term(shape.node, Display::Side::Shapes) + "\n";
  text += "\tFocus Node: " + focus_text + "\n";
  if (violation.value) {
    text += "\tValue Node: " + display.term(*violation.value, Display::Side::Data) + "\n";
  }
  if (violation.path) {
    text += "\tResult Path: " + display.term(*violation.path, Display::Side::Shapes) + "\n";
  }
  if (violation.source_constraint) {
    text += "\tSource Constraint: " +
            display.term(*violation.source_constraint, Display::Side::Shapes) + "\n";
  }
  for (const rdf::Term& message : messages) text += "\tMessage: " + message_text(message) + "\n";

  return result;
}

}  // namespace

Result<void> CompiledShapes::write_result(rdf::Dataset& report, const rdf::Term& parent,
                                          std::string_view link, const Violation& violation,
                                          const rdf::Dataset& data, std::string& text,
                                          graph::ReportClones& clones,
                                          const Display& display) const {
  // A level here may take more stack than a level of the evaluation that nested the details did.
  if (rdf::StackGuard().exhausted()) {
    return fail(Error::runtime(
        "Validation path too deep!\nResult details nest deeper than the thread's stack allows"));
  }
  auto result =
      write_own_result(*this, report, parent, link, violation, data, text, clones, display);
  if (!result) return fail(std::move(result.error()));
  std::vector<std::string> details;
  details.reserve(violation.details.size());
  for (const Violation& detail : violation.details) {
    std::string& block = details.emplace_back();
    if (auto written =
            write_result(report, *result, "detail", detail, data, block, clones, display);
        !written) {
      return written;
    }
  }
  std::ranges::stable_sort(details);
  if (!details.empty()) text += "\tDetails:\n";
  for (const std::string& block : details) append_indented(text, block);
  return {};
}

}  // namespace engine
