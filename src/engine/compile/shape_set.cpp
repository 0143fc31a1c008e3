/*
 * Gathers, from a shapes dataset, the nodes that compilation reads as shapes, then widens that set
 * with the nodes the vocabulary check must examine. shape_set unions several sources: subjects
 * typed sh:NodeShape or sh:PropertyShape, subjects of the target and rule predicates, subjects of
 * sh:property or sh:node that are not parameter declarations, the shape references found by the
 * constraint reader, and the objects of sh:filterShape. known_nodes takes that result as its
 * input, so it runs after shape_set.
 */
#include "engine/compile/shape_set.hpp"

#include <string>

#include "engine/constraints/reader.hpp"
#include "engine/graph/lookups.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

namespace {

std::string sh(std::string_view local_name) {
  return graph::iri(rdf::vocab::kSh, local_name);
}

// Every object of a predicate, whatever the subject, in the default graph.
void add_objects(const rdf::Dataset& shapes, std::string_view predicate, TermSet& out) {
  // A predicate absent from the dataset has no term id, so no quad can match and nothing is added.
  const std::optional<rdf::TermId> id = shapes.find(rdf::TermView::iri(predicate));
  if (!id) return;
  shapes.for_each({.p = *id, .g = rdf::kDefaultGraph},
                  [&](const rdf::QuadIds& quad) { out.insert(rdf::Term(shapes.term(quad.o))); });
}

void add_subjects(const rdf::Dataset& shapes, std::string_view predicate, TermSet& out,
                  std::optional<rdf::TermView> object = std::nullopt) {
  for (rdf::Term& subject : graph::subjects(shapes, predicate, object)) {
    out.insert(std::move(subject));
  }
}

}  // namespace

Result<TermSet> shape_set(const rdf::Dataset& shapes) {
  TermSet set;
  const std::string type(rdf::vocab::kRdfType);
  for (const char* shape_class : {"NodeShape", "PropertyShape"}) {
    const std::string class_iri = sh(shape_class);
    add_subjects(shapes, type, set, rdf::TermView::iri(class_iri));
  }
  for (const char* name :
       {"targetNode", "targetClass", "targetSubjectsOf", "targetObjectsOf", "target", "rule"}) {
    add_subjects(shapes, sh(name), set);
  }

  // A parameter declaration is recognised either by its sh:Parameter type or by standing as the
  // object of sh:parameter, so an untyped declaration is excluded too.
  TermSet parameters = graph::instances(shapes, rdf::TermView::iri(sh("Parameter")));
  add_objects(shapes, sh("parameter"), parameters);
  TermSet own_shapes;
  add_subjects(shapes, sh("property"), own_shapes);
  add_subjects(shapes, sh("node"), own_shapes);
  // A node with its own sh:property or sh:node joins the set only if it is not a parameter
  // declaration; for example, a parameter node carrying sh:node stays out.
  for (rdf::Term node : own_shapes) {
    if (!parameters.contains(node)) set.insert(std::move(node));
  }

  // A failure while reading shape references aborts the whole set.
  auto references = VB_TRY(constraints::shape_references(shapes));
  set.merge(references);
  add_objects(shapes, sh("filterShape"), set);
  return set;
}

TermSet known_nodes(const rdf::Dataset& shapes, const TermSet& shape_nodes,
                    std::span<const components::Component> components) {
  // Starts from the shapes and adds the objects of each shape's sh:rule, sh:target and sh:sparql;
  // those values are not walked in turn, so only one level is added.
  TermSet known = shape_nodes;
  for (const rdf::Term& shape : shape_nodes) {
    for (const char* name : {"rule", "target", "sparql"}) {
      for (rdf::Term& value : graph::values(shapes, shape, name)) known.insert(std::move(value));
    }
  }
  // Each custom component contributes its IRI, every parameter declaration node and every
  // validator node, so their statements fall under the vocabulary check.
  for (const components::Component& component : components) {
    known.insert(rdf::Term::iri(component.iri));
    for (const components::Parameter& parameter : component.parameters) {
      known.insert(parameter.parameter.node);
    }
    for (const rdf::Term& validator : component.validators) known.insert(validator);
  }
  return known;
}

}  // namespace engine::compile
