/*
 * Binds the compiled shapes to one dataset and answers the lookups that evaluation makes against
 * it. The constructor resolves each shape's path and each constraint's terms once, in shape order,
 * so `paths_` and `bound_` are indexed like `compiled.shapes()`. Lookups on plain predicate paths
 * go through a cache of one subject's (predicate, object) pairs. Class membership goes through
 * stored subclass closures. The SPARQL view is built lazily: first without the shapes graph, and
 * with it only when a caller first asks. Every cache assumes that the data's triples stay
 * unchanged while the run lasts.
 */
#include "engine/execute/run_data.hpp"

#include <algorithm>
#include <deque>
#include <variant>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/graph/term_order.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace {

// This looks the term up without interning it. When the data never uses the term, the optional
// stays empty, and subclasses and is_instance then treat that relation as absent.
std::optional<rdf::TermId> find_iri(const rdf::Dataset& data, std::string_view iri) {
  return data.find(rdf::TermView::iri(iri));
}

// Terms are interned rather than looked up: focus nodes the data lacks are interned later in the
// run, and must then compare equal to the constraint's terms.
RunData::BoundConstraint bind(const Constraint& constraint, const rdf::Term& shape,
                              rdf::Dataset& data, graph::ShapesBlankNodes& blank_nodes) {
  // Each form sets only the fields it needs. A form without a branch below leaves term, terms and
  // bindings all empty.
  RunData::BoundConstraint bound;
  std::visit(
      [&](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Constraint::HasValue>) {
          // The value may be a shapes-graph blank node, so it goes through blank_nodes to reach
          // the same data-side node the rest of the run uses. Class and predicate terms are
          // interned as they stand.
          bound.term = blank_nodes.intern(form.term, data);
        } else if constexpr (std::is_same_v<Form, Constraint::Class>) {
          bound.term = data.intern(form.class_term);
        } else if constexpr (std::is_same_v<Form, Constraint::Pair>) {
          bound.term = data.intern(form.predicate);
        } else if constexpr (std::is_same_v<Form, Constraint::In>) {
          for (const rdf::Term& member : form.members)
            bound.terms.insert(blank_nodes.intern(member, data));
        } else if constexpr (std::is_same_v<Form, Constraint::Closed>) {
          for (const rdf::Term& predicate : form.allowed) {
            bound.terms.insert(data.intern(predicate));
          }
        } else if constexpr (std::is_same_v<Form, Constraint::Sparql>) {
          // The shape node itself is bound, so that a shapes-graph blank node shape maps to its
          // data-side node.
          bound.term = blank_nodes.intern(shape, data);
          const sparql::Bindings& bindings = form.constraint->bindings;
          // The bindings are copied only when some value is a blank node that needs its data-side
          // node. Otherwise the optional stays empty.
          if (std::ranges::any_of(bindings, [](const auto& b) { return b.second.is_blank(); })) {
            bound.bindings.emplace();
            for (const auto& [variable, value] : bindings) {
              bound.bindings->emplace_back(variable, blank_nodes.in_data(value, data));
            }
          }
        }
      },
      constraint.form);
  return bound;
}

}  // namespace

RunData::RunData(const CompiledShapes& compiled, rdf::Dataset& data,
                 graph::ShapesBlankNodes& blank_nodes, MatchAllowance& matching)
    : compiled_(compiled),
      data_(data),
      blank_nodes_(blank_nodes),
      matching_(matching),
      rdf_type_(find_iri(data, rdf::vocab::kRdfType)),
      rdfs_subclass_of_(find_iri(data, rdf::vocab::kRdfsSubClassOf)),
      rdfs_resource_(find_iri(data, std::string(rdf::vocab::kRdfs) + "Resource")) {
  const std::vector<Shape>& shapes = compiled.shapes();
  // Exactly one path slot and one constraint list are added per shape, in order, so a shape's
  // index addresses both.
  paths_.reserve(shapes.size());
  bound_.reserve(shapes.size());
  for (const Shape& shape : shapes) {
    if (shape.path) {
      paths_.emplace_back(std::in_place, *shape.path, data);
    } else {
      // An empty slot keeps the indices aligned for a node shape; values() then yields the focus
      // node itself.
      paths_.emplace_back();
    }
    std::vector<BoundConstraint>& bound = bound_.emplace_back();
    bound.reserve(shape.constraints.size());
    for (const Constraint& constraint : shape.constraints) {
      bound.push_back(bind(constraint, shape.node, data, blank_nodes));
    }
  }
}

void RunData::values(std::size_t shape, rdf::TermId focus, std::vector<rdf::TermId>& out) const {
  out.clear();
  const std::optional<BoundPath>& path = paths_[shape];
  if (!path) {
    out.push_back(focus);
    return;
  }
  // A non-predicate path fills out through BoundPath, and no sort is applied here.
  if (!path->is_predicate()) {
    path->value_ids_into(focus, out);
    return;
  }
  // With an empty predicate, out stays empty. Otherwise the objects arrive in index order and are
  // re-sorted by text.
  if (const std::optional<rdf::TermId> predicate = path->predicate()) {
    objects(focus, *predicate, out);
    sort_by_text(out, data_);
  }
}

void RunData::objects(rdf::TermId subject, rdf::TermId predicate,
                      std::vector<rdf::TermId>& out) const {
  // Only the last subject's triples are kept, so the property shapes of one focus node share one
  // index scan. A new subject refills the cache, which is mutable so that this const lookup can
  // fill it.
  if (last_subject_.subject != subject) {
    last_subject_.subject = subject;
    last_subject_.triples.clear();
    data_.for_each({.s = subject, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& quad) {
      last_subject_.triples.emplace_back(quad.p, quad.o);
    });
  }
  const auto& triples = last_subject_.triples;
  // This relies on the pairs being in (predicate, object) order. For example, with pairs (5,9),
  // (7,2), (7,4), (8,1) and predicate 7, the scan starts at (7,2), pushes 2 and 4, and stops at
  // (8,1).
  auto at = std::ranges::lower_bound(triples, std::pair{predicate, rdf::TermId{0}});
  for (; at != triples.end() && at->first == predicate; ++at) out.push_back(at->second);
}

const RunData::IdSet& RunData::subclasses(rdf::TermId class_id) {
  // try_emplace both checks the cache and reserves the entry. A hit returns the stored closure at
  // once.
  auto [entry, inserted] = subclasses_.try_emplace(class_id);
  if (!inserted) return entry->second;
  // Breadth first down rdfs:subClassOf; each class is expanded once, so cycles end.
  IdSet closure{class_id};
  if (rdfs_subclass_of_) {
    // For class C, with B subClassOf C and A subClassOf B, the queue runs C, B, A and the closure
    // is {C, B, A}.
    std::deque<rdf::TermId> queue{class_id};
    while (!queue.empty()) {
      const rdf::TermId next = queue.front();
      queue.pop_front();
      data_.for_each({.p = *rdfs_subclass_of_, .o = next, .g = rdf::kDefaultGraph},
                     [&](const rdf::QuadIds& quad) {
                       if (closure.insert(quad.s).second) queue.push_back(quad.s);
                     });
    }
  }
  // The map may have rehashed while nothing else touched it; the entry is looked up again.
  IdSet& stored = subclasses_[class_id];
  stored = std::move(closure);
  return stored;
}

bool RunData::is_instance(rdf::TermId node, rdf::TermId class_id) {
  // Without rdf:type in the data, no node has a type, so none is an instance.
  if (!rdf_type_) return false;
  const IdSet& classes = subclasses(class_id);
  bool found = false;
  // The flag is ORed across the callback because for_each visits every rdf:type triple of the
  // node.
  data_.for_each({.s = node, .p = *rdf_type_, .g = rdf::kDefaultGraph},
                 [&](const rdf::QuadIds& quad) { found = found || classes.contains(quad.o); });
  return found;
}

const sparql::SparqlRunData& RunData::sparql(bool with_shapes_graph) {
  if (!sparql_) {
    // Interned, so that binding it to ?shapesGraph finds its id instead of adding it anew.
    rdf::Term shapes_graph = blank_nodes_.graph_name(data_);
    data_.intern(shapes_graph);
    sparql_.emplace(sparql::SparqlRunData{.data = data_,
                                          .data_with_shapes = nullptr,
                                          .shapes_graph = std::move(shapes_graph),
                                          .functions = compiled_.functions(),
                                          .matching = matching_});
  }
  // The combined dataset is built at most once. After that, shapes_graph holds the name the
  // combined dataset gives the shapes graph, for every later call, including calls with
  // with_shapes_graph false.
  if (with_shapes_graph && !data_with_shapes_) {
    sparql::DataWithShapes built =
        sparql::with_shapes_graph(data_, compiled_.shapes_graph(), blank_nodes_);
    // The dataset is held by unique_ptr, so the raw pointer stored in sparql_ stays valid for the
    // life of the run.
    data_with_shapes_ = std::make_unique<rdf::Dataset>(std::move(built.dataset));
    sparql_->data_with_shapes = data_with_shapes_.get();
    sparql_->shapes_graph = std::move(built.shapes_graph);
  }
  return *sparql_;
}

}  // namespace engine
