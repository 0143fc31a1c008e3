/*
 * Builds the fallback message of a result whose shape gives none, chosen by the result's
 * constraint component. The component IRI loses the SHACL namespace prefix, and the local name
 * picks a case. Each case reads the source shape's parameter values, either from the shapes graph
 * or from its first matching compiled constraint, and renders terms on the shapes side through
 * Display. Components outside the namespace, components without a case, and cases whose constraint
 * is not found all fall back to "<local> violated at <focus>".
 */
#include "engine/execute/default_message.hpp"

#include <algorithm>
#include <variant>

#include "engine/graph/lookups.hpp"
#include "engine/value/datatype.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::execute {

namespace {

// Puts the separator only between neighbours: {"a","b"} joined by ", " gives "a, b", and an empty
// list gives "".
std::string join(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

// The shapes-side texts of a parameter's values on the source shape.
Result<std::vector<std::string>> shapes_texts(const CompiledShapes& compiled, const Shape& shape,
                                              std::string_view parameter, const Display& display) {
  // Keeps the order graph::values yields; the first term Display fails to render ends the
  // collection with that error.
  std::vector<std::string> texts;
  for (const rdf::Term& value : graph::values(compiled.shapes_graph(), shape.node, parameter)) {
    texts.push_back(VB_TRY(display.term(value, Display::Side::Shapes)));
  }
  return texts;
}

// Gives the first constraint whose form holds the Form alternative and satisfies the predicate, or
// null; a shape with two matching constraints is rendered from the earlier one.
template <typename Form>
const Form* first_constraint(const Shape& shape, auto&& matches) {
  for (const Constraint& constraint : shape.constraints) {
    if (const auto* form = std::get_if<Form>(&constraint.form); form && matches(*form)) return form;
  }
  return nullptr;
}

// Quotes the literal's lexical form and adds the decimal text only when the two differ: a literal
// "05" gives "\"05\" = 5", while "5" gives just "\"5\"".
std::string length_bound(const constraints::IntegerParameter& parameter) {
  const std::string decimal = parameter.value.to_string();
  std::string text = "\"" + parameter.literal.value() + "\"";
  if (parameter.literal.value() != decimal) text += " = " + decimal;
  return text;
}

}  // namespace

Result<std::string> default_message(const CompiledShapes& compiled, const Violation& violation,
                                    const std::string& focus, const Display& display) {
  const Shape& shape = compiled.shapes()[violation.shape];
  const std::string_view component = violation.component;
  const std::string_view sh = rdf::vocab::kSh;
  // For a component outside the namespace, local is the whole IRI, so the generic text names it in
  // full.
  const std::string_view local =
      component.starts_with(sh) ? component.substr(sh.size()) : component;
  const auto generic = [&] { return std::string(local) + " violated at " + focus; };
  if (!component.starts_with(sh)) return generic();

  if (local == "NotConstraintComponent") {
    std::vector<std::string> shapes = VB_TRY(shapes_texts(compiled, shape, "not", display));
    // Sorting makes the text independent of the order in which the shapes graph returns the
    // values.
    std::ranges::sort(shapes);
    return "Node " + focus + " must not conform to shape " + join(shapes, ", ");
  }
  if (local == "NodeConstraintComponent") {
    std::vector<std::string> shapes = VB_TRY(shapes_texts(compiled, shape, "node", display));
    // Quotes are added before sorting, so each text starts with the same quote and the order still
    // follows the names.
    for (std::string& text : shapes) text = "'" + text + "'";
    std::ranges::sort(shapes);
    // A single shape gets a sentence pointing to the nested details; several are listed in
    // parentheses.
    if (shapes.size() == 1) {
      return "Value does not conform to Shape " + shapes.front() +
             ". See details for more information.";
    }
    return "Value must conform to every Shape in (" + join(shapes, ", ") + ")";
  }
  if (local == "ClassConstraintComponent") {
    std::vector<std::string> classes = VB_TRY(shapes_texts(compiled, shape, "class", display));
    std::ranges::sort(classes);
    if (classes.size() == 1) return "Value does not have class " + classes.front();
    return "Value class is not in classes (" + join(classes, ", ") + ")";
  }
  if (local == "PatternConstraintComponent") {
    std::vector<std::string> patterns;
    for (const rdf::Term& value : graph::values(compiled.shapes_graph(), shape.node, "pattern")) {
      // Values without a lexical form are dropped; the rest stay in graph order, unsorted, and "',
      // '" joins them so patterns a and b read ('a', 'b').
      if (auto text = value::lexical(value)) patterns.emplace_back(*text);
    }
    if (patterns.size() == 1) return "Value does not match pattern '" + patterns.front() + "'";
    return "Value does not match every pattern in ('" + join(patterns, "', '") + "')";
  }
  if (local == "MinCountConstraintComponent" || local == "MaxCountConstraintComponent") {
    const bool is_min = local == "MinCountConstraintComponent";
    // Picks a count constraint of the component's direction, so a shape with both sh:minCount and
    // sh:maxCount renders the bound of the kind that was violated.
    const auto* count = first_constraint<Constraint::Count>(
        shape, [&](const Constraint::Count& c) { return c.is_min == is_min; });
    if (!count) return generic();
    std::string where = focus;
    // With a path the place reads "<focus>-><path>", e.g. "Less than 1 values on ex:a->ex:p".
    if (violation.path) {
      where += "->" + VB_TRY(display.term(*violation.path, Display::Side::Shapes));
    }
    return std::string(is_min ? "Less" : "More") + " than " + count->parameter.text() +
           " values on " + where;
  }
  if (local == "MinLengthConstraintComponent" || local == "MaxLengthConstraintComponent") {
    const bool is_min = local == "MinLengthConstraintComponent";
    const auto* length = first_constraint<Constraint::Length>(
        shape, [&](const Constraint::Length& c) { return c.is_min == is_min; });
    if (!length) return generic();
    // The datatype is the parameter literal's effective datatype, written with the shapes graph's
    // namespaces.
    const std::string datatype = Display::iri_in(
        length->parameter.literal.view().effective_datatype(), display.shapes_namespaces);
    return std::string("String length not ") + (is_min ? ">=" : "<=") + " Literal(" +
           length_bound(length->parameter) + ", datatype=" + datatype + ")";
  }
  if (local == "QualifiedMinCountConstraintComponent" ||
      local == "QualifiedMaxCountConstraintComponent") {
    // Takes the first qualified constraint of either direction and names each of its min and max
    // counts that is set, then the node of its qualified shape.
    const auto* qualified = first_constraint<Constraint::Qualified>(
        shape, [](const Constraint::Qualified&) { return true; });
    if (!qualified) return generic();
    std::string counts;
    if (qualified->min) counts += " MinCount " + qualified->min->text();
    if (qualified->max) counts += " MaxCount " + qualified->max->text();
    return "Focus node does not conform to shape" + counts + ": " +
           VB_TRY(display.term(compiled.shapes()[qualified->shape].node, Display::Side::Shapes));
  }
  // Namespace components without a case here also get the generic text.
  return generic();
}

}  // namespace engine::execute
