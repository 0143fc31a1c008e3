/*
 * Turns a list of targets into focus nodes over the data's default graph, merging all targets into
 * one FocusSet. Node targets add their term. Class targets walk rdf:type and rdfs:subClassOf.
 * Subject and object targets read one predicate's triples. SPARQL targets, only in advanced mode,
 * run a prepared query and read its ?this column. Terms the data holds go in by id and others as
 * whole terms, so duplicates across targets collapse. Shapes-graph blank nodes are mapped to their
 * data-side nodes before lookup.
 */
#include "engine/execute/focus_nodes.hpp"

#include <deque>
#include <variant>

#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::execute {

namespace {

// A term missing from the data's dictionary is kept as a term, so a target node that no triple
// mentions still becomes a focus node.
void add_term(const rdf::Dataset& data, const rdf::Term& term, FocusSet& out) {
  if (auto id = data.find(term)) {
    out.ids.insert(*id);
  } else {
    out.others.insert(term);
  }
}

// The instances of a class and of its subclasses, walked breadth first; each class is visited
// once, so subclass cycles end.
void add_instances(const rdf::Dataset& data, const rdf::Term& class_term, FocusSet& out) {
  // A missing lookup means the data lacks that term: no class adds nothing, no rdf:type walks
  // subclasses but finds no instances, and no rdfs:subClassOf counts direct instances only.
  const std::optional<rdf::TermId> start = data.find(class_term);
  const std::optional<rdf::TermId> type = data.find(rdf::TermView::iri(rdf::vocab::kRdfType));
  const std::optional<rdf::TermId> subclass_of =
      data.find(rdf::TermView::iri(rdf::vocab::kRdfsSubClassOf));
  if (!start) return;
  rdf::HashSet<rdf::TermId> visited;
  std::deque<rdf::TermId> queue{*start};
  while (!queue.empty()) {
    const rdf::TermId next = queue.front();
    queue.pop_front();
    // insert reports false for a class already seen, which ends cycles such as A under B under A
    // and skips a class reached by two paths.
    if (!visited.insert(next).second) continue;
    if (type) {
      data.for_each({.p = *type, .o = next, .g = rdf::kDefaultGraph},
                    [&](const rdf::QuadIds& quad) { out.ids.insert(quad.s); });
    }
    if (subclass_of) {
      data.for_each({.p = *subclass_of, .o = next, .g = rdf::kDefaultGraph},
                    [&](const rdf::QuadIds& quad) { queue.push_back(quad.s); });
    }
  }
}

void add_predicate_ends(const rdf::Dataset& data, const rdf::Term& predicate, bool subjects,
                        FocusSet& out) {
  // A predicate the data does not hold has no triples, so nothing is added.
  const std::optional<rdf::TermId> id = data.find(predicate);
  if (!id) return;
  data.for_each({.p = *id, .g = rdf::kDefaultGraph},
                [&](const rdf::QuadIds& quad) { out.ids.insert(subjects ? quad.s : quad.o); });
}

Result<void> add_sparql_results(const compile::Target::Sparql& target, const rdf::Dataset& data,
                                const Functions& functions, graph::ShapesBlankNodes& blank_nodes,
                                MatchAllowance& matching, FocusSet& out) {
  NativeBound bound = target.query->prepare(functions, data, matching);
  // The target's preset bindings are applied before execution, with shapes-graph blank nodes
  // mapped into the data.
  for (const auto& [variable, value] : target.bindings) {
    bound.bind(variable, blank_nodes.in_data(value, data));
  }
  query::QueryResults results = VB_TRY(std::move(bound).execute());
  auto* solutions = std::get_if<query::Solutions>(&results);
  // Any result other than a solution sequence fails as invalid.
  if (!solutions) return fail(Error::invalid("SPARQL target did not return SELECT results"));
  const std::vector<query::Variable>& variables = solutions->variables();
  std::optional<std::size_t> column;
  // The first projected variable named this gives the column read from every row.
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].name == "this") {
      column = i;
      break;
    }
  }
  if (!column) return fail(Error::invalid("SPARQL target must project ?this"));
  while (auto item = solutions->next()) {
    // A row carrying a query error ends the collection with that error; the call then fails
    // although earlier rows were already added.
    if (!*item) return fail(Error::query(std::move(item->error())));
    const std::optional<rdf::TermView>& value = (**item).values[*column];
    if (!value) return fail(Error::invalid("SPARQL target returned an unbound ?this"));
    if (auto id = data.find(*value)) {
      out.ids.insert(*id);
    } else {
      out.others.emplace(*value);
    }
  }
  return {};
}

}  // namespace

Result<FocusSet> collect_focus_nodes(std::span<const compile::Target> targets,
                                     const rdf::Dataset& data, const Functions& functions,
                                     bool advanced, graph::ShapesBlankNodes& blank_nodes,
                                     MatchAllowance& matching) {
  FocusSet out;
  for (const compile::Target& target : targets) {
    if (auto* node = std::get_if<compile::Target::Node>(&target.form)) {
      // Blank target values belong to the shapes graph, so they are mapped to their data-side node
      // first; IRIs and literals are looked up as written.
      if (node->term.is_blank()) {
        add_term(data, blank_nodes.in_data(node->term, data), out);
      } else {
        add_term(data, node->term, out);
      }
    } else if (auto* class_target = std::get_if<compile::Target::Class>(&target.form)) {
      add_instances(data, blank_nodes.in_data(class_target->class_term, data), out);
    } else if (auto* subjects = std::get_if<compile::Target::SubjectsOf>(&target.form)) {
      add_predicate_ends(data, subjects->predicate, true, out);
    } else if (auto* objects = std::get_if<compile::Target::ObjectsOf>(&target.form)) {
      add_predicate_ends(data, objects->predicate, false, out);
    } else if (advanced) {
      VB_TRY(add_sparql_results(std::get<compile::Target::Sparql>(target.form), data, functions,
                                blank_nodes, matching, out));
    }
  }
  return out;
}

}  // namespace engine::execute
