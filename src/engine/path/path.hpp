#pragma once

#include <variant>
#include <vector>

#include "engine/error.hpp"
#include "query/algebra.hpp"
#include "rdf/box.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/term.hpp"
#include "structural_model/path.hpp"

namespace engine {

// The state of one path parse: the blank path nodes on the current line of descent (their number
// is the nesting depth) and how many path nodes the parse has read in all. Lists may share members,
// so a shallow graph can stand for an exponentially large tree; the count bounds that. The depth
// bound alone does not fit every thread's stack, so the parse also asks the stack guard.
struct PathChain {
  rdf::HashSet<rdf::Term> on_path;
  std::size_t nodes_read = 0;
  rdf::StackGuard stack;

  bool empty() const { return on_path.empty(); }
};

// The executable property path: the tree of a parsed ShaclPath with its predicates as terms.
// Immutable once built.
class Path {
 public:
  template <typename T>
  using Box = rdf::Box<T>;

  struct Predicate {
    rdf::Term iri;
  };
  template <typename Tag>
  struct Members {
    std::vector<Path> members;
  };
  template <typename Tag>
  struct Boxed {
    Box<Path> path;
  };
  using Sequence = Members<struct SequenceTag>;
  using Alternative = Members<struct AlternativeTag>;
  using Inverse = Boxed<struct InverseTag>;
  using ZeroOrMore = Boxed<struct ZeroOrMoreTag>;
  using OneOrMore = Boxed<struct OneOrMoreTag>;
  using ZeroOrOne = Boxed<struct ZeroOrOneTag>;
  using Form =
      std::variant<Predicate, Sequence, Alternative, Inverse, ZeroOrMore, OneOrMore, ZeroOrOne>;

  explicit Path(Form form) : form_(std::move(form)) {}
  const Form& form() const { return form_; }

  // Reads the path node of a shapes graph. Callers pass an empty chain.
  static Result<shacl_structural_model::ShaclPath> parse(const rdf::Dataset& shapes,
                                                         rdf::TermView node, PathChain& chain);
  // The members of a sequence or alternative list, two or more, each parsed.
  static Result<std::vector<shacl_structural_model::ShaclPath>> path_list(
      const rdf::Dataset& shapes, rdf::TermView head, PathChain& chain);
  static Path from(shacl_structural_model::ShaclPath path);

  // Whether the path matches the empty walk, so that every start node reaches itself.
  bool nullable() const;

  // The nodes the path reaches from focus in the dataset's default graph, sorted by N-Triples
  // text.
  std::vector<rdf::Term> values(const rdf::Dataset& dataset, rdf::TermView focus) const;

  // The same path as a SPARQL property path, for $PATH in constraint queries. Sequences and
  // alternatives nest to the left: (a / b) / c.
  Result<query::PropertyPath> sparql() const;

 private:
  Form form_;
};

}  // namespace engine
