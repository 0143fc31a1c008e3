/*
 * Serialises a lazy solution sequence, or an ASK answer, as SPARQL JSON results text built by
 * appending to one string. The head lists variables in their sequence order. Each binding object
 * lists only the bound variables, sorted by name, and maps each one to a term object whose keys
 * are written in byte order.
 */
#include "query/results_json.hpp"

#include "rdf/json_string.hpp"
#include "rdf/try.hpp"

#include <algorithm>

namespace query {

namespace {

void write_member(std::string& out, std::string_view key, std::string_view value) {
  rdf::append_json_string(out, key);
  out += ':';
  rdf::append_json_string(out, value);
}

// Keys in byte order: datatype < type < value < xml:lang.
void write_term(std::string& out, rdf::TermView term) {
  out += '{';
  switch (term.kind) {
    case rdf::TermKind::Iri:
      write_member(out, "type", "uri");
      break;
    case rdf::TermKind::BlankNode:
      write_member(out, "type", "bnode");
      break;
    case rdf::TermKind::Literal:
      // An empty datatype writes no datatype member, so such a literal gets only type and value,
      // plus xml:lang when it has a language.
      if (!term.datatype.empty()) {
        write_member(out, "datatype", term.datatype);
        out += ',';
      }
      write_member(out, "type", "literal");
      break;
  }
  out += ',';
  write_member(out, "value", term.value);
  if (term.is_literal() && !term.language.empty()) {
    out += ',';
    write_member(out, "xml:lang", term.language);
  }
  out += '}';
}

}  // namespace

std::expected<std::string, EvaluationError> write_results_json(Solutions& solutions) {
  const auto& variables = solutions.variables();
  // Members of a binding object go out in byte order of the variable names.
  std::vector<std::size_t> order(variables.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(
      order, [&](std::size_t a, std::size_t b) { return variables[a].name < variables[b].name; });

  std::string out = R"({"head":{"vars":[)";
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) out += ',';
    rdf::append_json_string(out, variables[i].name);
  }
  out += R"(]},"results":{"bindings":[)";
  bool first_row = true;
  while (auto item = solutions.next()) {
    // An error item ends the output: the text written so far is dropped and the error is returned.
    const Solution solution = VB_TRY(std::move(*item));
    if (!first_row) out += ',';
    first_row = false;
    out += '{';
    bool first_value = true;
    for (std::size_t index : order) {
      const auto& value = solution.values[index];
      if (!value) continue;
      if (!first_value) out += ',';
      first_value = false;
      rdf::append_json_string(out, variables[index].name);
      out += ':';
      write_term(out, *value);
    }
    out += '}';
  }
  out += "]}}";
  return out;
}

std::string write_results_json(bool answer) {
  // "boolean" precedes "head" to keep the keys in byte order.
  return answer ? R"({"boolean":true,"head":{}})" : R"({"boolean":false,"head":{}})";
}

}  // namespace query
