#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/execute/evaluation_memo.hpp"
#include "engine/graph/shapes_blank_nodes.hpp"
#include "engine/path/bound_path.hpp"
#include "engine/pattern/pattern.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"

namespace engine {

class CompiledShapes;

// The compiled shapes bound to the data of one validation run (or of one rule run): paths with
// their predicates resolved to the data's ids, the terms of every constraint looked up once, and
// caches the run fills as it goes (subclass closures, the data with the shapes graph added, the
// outcomes of reused evaluations). Evaluation then works on term ids and index range scans. It
// serves one thread and must be rebuilt when the data's triples change.
class RunData {
 public:
  // What one constraint needs resolved in the data: a term (sh:hasValue, sh:class, the
  // predicate of a pair, the shape node a SPARQL-based constraint binds to ?currentShape), a set
  // of terms (sh:in members, the predicates sh:closed allows) and the parameter values of a
  // SPARQL-based constraint when the shapes graph gives blank nodes among them. Blank nodes of
  // the shapes graph are resolved to their data-side nodes.
  struct BoundConstraint {
    std::optional<rdf::TermId> term;
    rdf::HashSet<rdf::TermId> terms;
    std::optional<sparql::Bindings> bindings;
  };

  // `blank_nodes` and `matching` serve the whole call the run belongs to and outlive the run.
  RunData(const CompiledShapes& compiled, rdf::Dataset& data, graph::ShapesBlankNodes& blank_nodes,
          MatchAllowance& matching);

  rdf::Dataset& data() const { return data_; }
  const CompiledShapes& compiled() const { return compiled_; }
  graph::ShapesBlankNodes& blank_nodes() const { return blank_nodes_; }
  // What every search of the call draws on.
  MatchAllowance& matching() const { return matching_; }

  // The id of any term: terms the data lacks are added to its dictionary (not to its triples),
  // so focus nodes from targets and callers work like the data's own.
  rdf::TermId intern(rdf::TermView term) { return data_.intern(term); }
  rdf::TermView view(rdf::TermId id) const { return data_.term(id); }
  rdf::Term term(rdf::TermId id) const { return rdf::Term(data_.term(id)); }

  // The value nodes of a shape for a focus node, sorted by N-Triples text: the focus node itself
  // for a node shape.
  void values(std::size_t shape, rdf::TermId focus, std::vector<rdf::TermId>& out) const;

  // A buffer for the value nodes of the evaluation at one depth of the descent: only one
  // evaluation is under way at each depth, so their buffers are reused instead of allocated.
  std::vector<rdf::TermId>& value_buffer(std::size_t depth) {
    while (value_buffers_.size() <= depth) {
      value_buffers_.push_back(std::make_unique<std::vector<rdf::TermId>>());
    }
    return *value_buffers_[depth];
  }

  const BoundConstraint& bound(std::size_t shape, std::size_t constraint) const {
    return bound_[shape][constraint];
  }

  // Whether a node is a SHACL instance of a class: one of its rdf:type values is the class or a
  // transitive rdfs:subClassOf subclass of it.
  bool is_instance(rdf::TermId node, rdf::TermId class_id);

  std::optional<rdf::TermId> rdf_type() const { return rdf_type_; }
  std::optional<rdf::TermId> rdfs_resource() const { return rdfs_resource_; }

  // What SPARQL-based constraints run over; the data with the shapes graph is built on first
  // request.
  const sparql::SparqlRunData& sparql(bool with_shapes_graph);

  EvaluationMemo& memo() { return memo_; }

 private:
  using IdSet = rdf::HashSet<rdf::TermId>;

  const IdSet& subclasses(rdf::TermId class_id);

  // The default-graph triples of the subject most recently walked from, as (predicate, object)
  // in index order. The property shapes of a node shape all start from its focus node, so one
  // range scan serves them all.
  struct SubjectTriples {
    std::optional<rdf::TermId> subject;
    std::vector<std::pair<rdf::TermId, rdf::TermId>> triples;
  };
  void objects(rdf::TermId subject, rdf::TermId predicate, std::vector<rdf::TermId>& out) const;

  const CompiledShapes& compiled_;
  rdf::Dataset& data_;
  graph::ShapesBlankNodes& blank_nodes_;
  MatchAllowance& matching_;
  std::vector<std::optional<BoundPath>> paths_;      // by shape
  std::vector<std::vector<BoundConstraint>> bound_;  // by shape, then constraint
  rdf::HashMap<rdf::TermId, IdSet> subclasses_;      // by class
  std::optional<rdf::TermId> rdf_type_;
  std::optional<rdf::TermId> rdfs_subclass_of_;
  std::optional<rdf::TermId> rdfs_resource_;
  std::unique_ptr<rdf::Dataset> data_with_shapes_;
  std::optional<sparql::SparqlRunData> sparql_;
  mutable SubjectTriples last_subject_;
  // Each buffer stays where it is while more are added.
  std::vector<std::unique_ptr<std::vector<rdf::TermId>>> value_buffers_;
  EvaluationMemo memo_;
};

}  // namespace engine
