/*
 * Evaluates compiled shapes against focus nodes and appends a Violation for each failed test.
 * evaluate_inner skips deactivated shapes, checks the depth, and may answer from the evaluation
 * memo. Otherwise it loads the shape's value nodes into a per-depth buffer, runs every constraint
 * through a ShapeRun, and then evaluates each property shape on each value node. ShapeRun
 * dispatches each constraint through std::visit to the test overload for its form. Nested shape
 * checks go through Evaluation::descend and call back into evaluate_inner or evaluate_batch.
 * evaluate_batch installs a batch hint around a group of focus nodes, and the qualified test reads
 * that hint.
 */
#include "engine/execute/constraint_evaluation.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/value/comparison.hpp"
#include "engine/value/datatype.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/language_tag.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::execute {

namespace {

// Local names that report() appends to the sh: namespace; they also label each descent into a
// nested shape.
constexpr std::string_view kNodeComponent = "NodeConstraintComponent";
constexpr std::string_view kPropertyComponent = "PropertyConstraintComponent";
constexpr std::string_view kQualifiedComponent = "QualifiedValueShapeConstraintComponent";
constexpr std::string_view kExpressionComponent = "ExpressionConstraintComponent";

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts as one
// and "héllo" counts as five.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Any kind name not listed here allows no term, so every value of such a constraint is reported.
bool node_kind_allows(std::string_view kind, rdf::TermKind term) {
  const bool iri = term == rdf::TermKind::Iri;
  const bool blank = term == rdf::TermKind::BlankNode;
  const bool literal = term == rdf::TermKind::Literal;
  if (kind == "IRI") return iri;
  if (kind == "BlankNode") return blank;
  if (kind == "Literal") return literal;
  if (kind == "BlankNodeOrIRI") return blank || iri;
  if (kind == "BlankNodeOrLiteral") return blank || literal;
  if (kind == "IRIOrLiteral") return iri || literal;
  return false;
}

// True when at least one range matches the tag; an empty range list matches nothing.
bool language_matches(std::string_view tag, const std::vector<std::string>& ranges) {
  return std::ranges::any_of(
      ranges, [&](const std::string& range) { return rdf::language_range_matches(tag, range); });
}

// Language tags are case-insensitive: "en" and "EN" name one language.
std::string language_key(std::string_view tag) {
  std::string key(tag);
  for (char& c : key) {
    // Adding 32 turns ASCII uppercase into lowercase ('E' becomes 'e'); every other byte,
    // non-ASCII included, stays as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return key;
}

// Membership in a list of ids: scanned while the list is short, hashed once scanning every
// member for every question would cost more than building the set.
class IdMembership {
 public:
  // Lists of more than 16 ids get a hash set built once. Shorter lists are only viewed, so the
  // caller's storage must outlive this object.
  explicit IdMembership(std::span<const rdf::TermId> ids) : ids_(ids) {
    if (ids.size() > kScanLimit) set_.emplace(ids.begin(), ids.end());
  }
  bool contains(rdf::TermId id) const {
    return set_ ? set_->contains(id) : std::ranges::find(ids_, id) != ids_.end();
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  std::span<const rdf::TermId> ids_;
  std::optional<rdf::HashSet<rdf::TermId>> set_;
};

// Passes only when the output is exactly one term equal to "true"^^xsd:boolean; an empty output
// fails, and so does {true, false}.
bool is_true_literal(const rdf::HashSet<rdf::Term>& values) {
  return values.size() == 1 &&
         values.contains(rdf::Term::typed("true", std::string(rdf::vocab::kXsdBoolean)));
}

// One evaluation of one shape for one focus node: what every constraint test needs.
class ShapeRun {
 public:
  // Holds only references, so the values vector and the output vector must stay alive and unmoved
  // while constraints run.
  ShapeRun(const CompiledShapes& compiled, std::size_t index, rdf::TermId focus,
           const std::vector<rdf::TermId>& values, RunData& run, std::vector<Violation>& out,
           Evaluation& evaluation)
      : compiled_(compiled),
        index_(index),
        shape_(compiled.shapes()[index]),
        focus_(focus),
        values_(values),
        run_(run),
        out_(out),
        evaluation_(evaluation) {}

  // run_.bound gives the run-specific data for this shape and constraint position (a term, a term
  // set, SPARQL bindings); std::visit picks the test overload for the form's type.
  Result<void> run_constraint(std::size_t position) {
    const Constraint& constraint = shape_.constraints[position];
    const RunData::BoundConstraint& bound = run_.bound(index_, position);
    return std::visit([&](const auto& form) { return test(form, bound); }, constraint.form);
  }

 private:
  // The returned reference is meant for the caller to adjust fields right away; it is invalidated
  // by the next append to out_.
  Violation& report(std::string_view component, std::optional<rdf::TermId> value) {
    Violation& violation = out_.emplace_back();
    violation.focus = run_.term(focus_);
    if (value) violation.value = run_.term(*value);
    violation.path = shape_.path_term;
    violation.component.reserve(rdf::vocab::kSh.size() + component.size());
    violation.component.append(rdf::vocab::kSh).append(component);
    violation.shape = index_;
    return violation;
  }

  // Evaluates another shape for a node one step down; true when it gives no result.
  Result<bool> conforms(std::size_t shape, rdf::TermId node, std::string_view component) {
    // Nested violations go into a local vector and never reach out_; only whether any appeared
    // matters.
    std::vector<Violation> results;
    VB_TRY(evaluation_.descend({component, index_}, [&] {
      return evaluate_inner(shape, node, run_, results, evaluation_);
    }));
    return results.empty();
  }

  Result<void> test(const Constraint::Expression& constraint, const RunData::BoundConstraint&) {
    // The expression can ask whether a candidate term conforms to a shape; the candidate is
    // interned first, so terms the data lacks get ids too.
    const auto filter = [&](std::size_t shape, rdf::TermView candidate) -> Result<bool> {
      return conforms(shape, run_.intern(candidate), kExpressionComponent);
    };
    for (rdf::TermId value : values_) {
      const auto output = VB_TRY(constraint.expression.evaluate(
          run_.view(value), run_.data(), compiled_.functions(), filter, run_.matching()));
      if (is_true_literal(output)) continue;
      Violation& violation = report(kExpressionComponent, value);
      violation.source_constraint = constraint.node;
      if (!constraint.messages.empty()) violation.messages = constraint.messages;
    }
    return {};
  }

  // A constraint that is not ASK is run once per focus node with no value. An ASK constraint is
  // run once for each value node. Every returned row becomes a violation.
  Result<void> test(const Constraint::Sparql& constraint, const RunData::BoundConstraint& bound) {
    const sparql::SparqlConstraint& sparql = *constraint.constraint;
    const sparql::SparqlRunData& data = run_.sparql(sparql.uses_shapes_graph);
    const rdf::Term focus = run_.term(focus_);
    const rdf::TermView shape = run_.view(*bound.term);
    // A null pointer tells the evaluator that no pre-bound variables exist.
    const sparql::Bindings* bindings = bound.bindings ? &*bound.bindings : nullptr;
    const auto run_once = [&](std::optional<rdf::TermView> value) -> Result<void> {
      auto rows = VB_TRY(sparql.evaluate(data, shape, focus, shape_.messages, value, bindings));
      for (sparql::SparqlRow& row : rows) add_sparql_result(sparql, std::move(row));
      return {};
    };
    if (!sparql.is_ask) return run_once(std::nullopt);
    for (rdf::TermId value : values_) VB_TRY(run_once(run_.view(value)));
    return {};
  }

  void add_sparql_result(const sparql::SparqlConstraint& sparql, sparql::SparqlRow row) {
    Violation& violation = report("SPARQLConstraintComponent", std::nullopt);
    violation.value = std::move(row.value);
    violation.focus = std::move(row.this_node);
    // For a shape without a path, a row with no value reports the focus node as its value.
    if (!violation.value && !shape_.path) violation.value = run_.term(focus_);
    if (row.path) violation.path = std::move(row.path);
    // A custom component replaces the generic SPARQL component name; otherwise the constraint's
    // node is recorded as the source instead.
    if (sparql.component) {
      violation.component = *sparql.component;
    } else {
      violation.source_constraint = sparql.node;
    }
    if (!row.messages.empty()) violation.messages = std::move(row.messages);
  }

  Result<void> test(const Constraint::Count& constraint, const RunData::BoundConstraint&) {
    // At most one violation is reported, with no value: the count is a property of the whole set
    // of values.
    if (!constraint.parameter.allows(values_.size(), constraint.is_min)) {
      report(constraint.is_min ? "MinCountConstraintComponent" : "MaxCountConstraintComponent",
             std::nullopt);
    }
    return {};
  }

  Result<void> test(const Constraint::HasValue&, const RunData::BoundConstraint& bound) {
    // An unbound term counts as not found, so the constraint fails even when values exist.
    const bool found = bound.term && std::ranges::find(values_, *bound.term) != values_.end();
    if (!found) report("HasValueConstraintComponent", std::nullopt);
    return {};
  }

  Result<void> test(const Constraint::Class&, const RunData::BoundConstraint& bound) {
    for (rdf::TermId value : values_) {
      // An unbound class term fails every value node.
      if (!bound.term || !run_.is_instance(value, *bound.term)) {
        report("ClassConstraintComponent", value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::Datatype& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      if (!constraint.test(run_.view(value))) {
        report("DatatypeConstraintComponent", value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::NodeKind& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      if (!node_kind_allows(constraint.kind, run_.view(value).kind)) {
        report("NodeKindConstraintComponent", value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::Pattern& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      const rdf::TermView term = run_.view(value);
      bool matches = false;
      if (!term.is_blank()) {
        // Blank nodes never match. An error from the matcher stops the run through VB_TRY.
        matches = VB_TRY(constraint.pattern->is_match(term.value, run_.matching()));
      }
      if (!matches) report("PatternConstraintComponent", value);
    }
    return {};
  }

  Result<void> test(const Constraint::Range& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      // The component name comes from the constraint, so one overload serves every comparison it
      // compiles.
      const bool holds = VB_TRY(value::expression(constraint.query, run_.data(), run_.view(value)));
      if (!holds) report(constraint.component, value);
    }
    return {};
  }

  // A blank node has no string form to measure, so it fails every length, a minimum of zero
  // included.
  Result<void> test(const Constraint::Length& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      const rdf::TermView term = run_.view(value);
      // "héllo" counts five code points, so a minimum of 6 fails and a maximum of 5 holds.
      const bool fits = !term.is_blank() &&
                        constraint.parameter.allows(code_points(term.value), constraint.is_min);
      if (!fits) {
        report(constraint.is_min ? "MinLengthConstraintComponent" : "MaxLengthConstraintComponent",
               value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::LanguageIn& constraint, const RunData::BoundConstraint&) {
    for (rdf::TermId value : values_) {
      const rdf::TermView term = run_.view(value);
      // Non-literals and literals without a language tag always fail, whatever the ranges are.
      if (!term.is_literal() || term.language.empty() ||
          !language_matches(term.language, constraint.ranges)) {
        report("LanguageInConstraintComponent", value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::UniqueLang&, const RunData::BoundConstraint&) {
    rdf::HashSet<std::string> seen, repeated;
    for (rdf::TermId value : values_) {
      const rdf::TermView term = run_.view(value);
      if (!term.is_literal() || term.language.empty()) continue;
      std::string key = language_key(term.language);
      // One violation per repeated language, however many times it repeats. Values "a"@en, "b"@EN
      // and "c"@en give one violation, with no value attached.
      if (!seen.insert(key).second) repeated.insert(std::move(key));
    }
    for (std::size_t i = 0; i < repeated.size(); ++i) {
      report("UniqueLangConstraintComponent", std::nullopt);
    }
    return {};
  }

  Result<void> test(const Constraint::In&, const RunData::BoundConstraint& bound) {
    for (rdf::TermId value : values_) {
      // Checks each value against the set of terms bound for the list.
      if (!bound.terms.contains(value)) report("InConstraintComponent", value);
    }
    return {};
  }

  Result<void> test(const Constraint::Pair& constraint, const RunData::BoundConstraint& bound) {
    std::vector<rdf::TermId> others;
    // Others are the objects of (focus, bound predicate) in the default graph; an unbound
    // predicate leaves them empty.
    if (bound.term) {
      run_.data().for_each({.s = focus_, .p = *bound.term, .g = rdf::kDefaultGraph},
                           [&](const rdf::QuadIds& quad) { others.push_back(quad.o); });
    }
    // Equality reports the difference in both directions. With values {a, b} and others {b, c}, a
    // is reported and then c.
    if (constraint.component == "EqualsConstraintComponent") {
      const IdMembership in_others(others);
      for (rdf::TermId value : values_) {
        if (!in_others.contains(value)) report(constraint.component, value);
      }
      const IdMembership in_values(values_);
      for (rdf::TermId other : others) {
        if (!in_values.contains(other)) report(constraint.component, other);
      }
      return {};
    }
    // A component with no query reports each value that also appears among the others.
    if (!constraint.query) {
      const IdMembership in_others(others);
      for (rdf::TermId value : values_) {
        if (in_others.contains(value)) report(constraint.component, value);
      }
      return {};
    }
    // Every value is compared with every other, so a value is reported once per other that fails
    // the comparison.
    for (rdf::TermId value : values_) {
      for (rdf::TermId other : others) {
        const bool holds = VB_TRY(
            value::expression(*constraint.query, run_.data(), run_.view(value), run_.view(other)));
        if (!holds) report(constraint.component, value);
      }
    }
    return {};
  }

  Result<void> test(const Constraint::Logical& constraint, const RunData::BoundConstraint&) {
    const bool is_not = constraint.component == "NotConstraintComponent";
    if (is_not) {
      for (std::size_t member : constraint.shapes) {
        // A recursive member leaves the whole Not constraint unchecked for this focus node, before
        // any value is tested.
        if (evaluation_.skip_recursive(index_, constraint.component, member, compiled_.shapes())) {
          return {};
        }
      }
    }
    for (rdf::TermId value : values_) {
      std::size_t conforming = 0;
      for (std::size_t member : constraint.shapes) {
        const bool member_conforms = VB_TRY(conforms(member, value, constraint.component));
        if (member_conforms) ++conforming;
      }
      const std::size_t members = constraint.shapes.size();
      bool fails;
      // With three members of which one conforms: Not and And fail, Or holds, and the remaining
      // component holds because exactly one conforms.
      if (is_not) {
        fails = conforming > 0;
      } else if (constraint.component == "AndConstraintComponent") {
        fails = conforming != members;
      } else if (constraint.component == "OrConstraintComponent") {
        fails = conforming == 0;
      } else {
        fails = conforming != 1;
      }
      if (fails) report(constraint.component, value);
    }
    return {};
  }

  Result<void> test(const Constraint::Node& constraint, const RunData::BoundConstraint&) {
    // With no values, nothing is checked and no recursion check is made.
    if (values_.empty()) return {};
    if (evaluation_.skip_recursive(index_, kNodeComponent, constraint.shape, compiled_.shapes())) {
      return {};
    }
    for (rdf::TermId value : values_) {
      std::vector<Violation> details;
      VB_TRY(evaluation_.descend({kNodeComponent, index_}, [&] {
        return evaluate_inner(constraint.shape, value, run_, details, evaluation_);
      }));
      // A failing value gives one violation that carries the nested violations as its details.
      if (!details.empty()) report(kNodeComponent, value).details = Details(std::move(details));
    }
    return {};
  }

  Result<void> test(const Constraint::Qualified& constraint, const RunData::BoundConstraint&) {
    // When a batch hint applies, every focus node in the batch sees the batch's has_values, not
    // just its own value count.
    const bool has_values =
        evaluation_.batch_applies_to(index_) ? evaluation_.batch()->has_values : !values_.empty();
    const bool positive_minimum = constraint.min && constraint.min->value.sign() > 0;
    // With no values, the constraint can fail only through a positive minimum, so it is skipped
    // unless that or disjoint is set.
    if (!has_values && !constraint.disjoint && !positive_minimum) return {};
    if (evaluation_.skip_recursive(index_, kQualifiedComponent, constraint.shape,
                                   compiled_.shapes())) {
      return {};
    }
    std::uint64_t count = 0;
    // Counts the values that conform to the shape and to none of the siblings. Each sibling is run
    // as a one-node batch. With min 2, three conforming values of which one also conforms to a
    // sibling count 2, so the minimum holds.
    for (rdf::TermId value : values_) {
      const bool in_shape = VB_TRY(conforms(constraint.shape, value, kQualifiedComponent));
      if (!in_shape) continue;
      bool in_sibling = false;
      for (std::size_t sibling : constraint.siblings) {
        std::vector<Violation> results;
        const rdf::TermId single[] = {value};
        VB_TRY(evaluation_.descend({kQualifiedComponent, index_}, [&] {
          return evaluate_batch(sibling, single, run_, results, evaluation_);
        }));
        if (results.empty()) {
          in_sibling = true;
          break;
        }
      }
      if (!in_sibling) ++count;
    }
    if (constraint.min && !constraint.min->allows(count, true)) {
      report("QualifiedMinCountConstraintComponent", std::nullopt);
    }
    if (constraint.max && !constraint.max->allows(count, false)) {
      report("QualifiedMaxCountConstraintComponent", std::nullopt);
    }
    return {};
  }

  Result<void> test(const Constraint::Closed&, const RunData::BoundConstraint& bound) {
    const std::optional<rdf::TermId> type = run_.rdf_type();
    const std::optional<rdf::TermId> resource = run_.rdfs_resource();
    // Literals are never subjects here, so they are skipped.
    for (rdf::TermId value : values_) {
      if (run_.view(value).is_literal()) continue;
      std::vector<rdf::QuadIds> offending;
      // Triples are collected first and reported after for_each returns. An rdf:type rdfs:Resource
      // triple is exempt, but only when both ids exist in this run.
      run_.data().for_each({.s = value, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& quad) {
        const bool typed_resource = type && resource && quad.p == *type && quad.o == *resource;
        if (!typed_resource && !bound.terms.contains(quad.p)) offending.push_back(quad);
      });
      for (const rdf::QuadIds& quad : offending) {
        // The object becomes the value and the predicate becomes the path of each violation.
        Violation& violation = report("ClosedConstraintComponent", quad.o);
        violation.path = run_.term(quad.p);
      }
    }
    return {};
  }

  // References only; nothing is owned, and all of it outlives the ShapeRun.
  const CompiledShapes& compiled_;
  std::size_t index_;
  const Shape& shape_;
  rdf::TermId focus_;
  const std::vector<rdf::TermId>& values_;
  RunData& run_;
  std::vector<Violation>& out_;
  Evaluation& evaluation_;
};

// The batch hint of one shape's evaluations for these focus nodes: set for a shape with a
// qualified value shape and two or more focus nodes.
std::optional<BatchHint> batch_hint(std::size_t index, std::span<const rdf::TermId> focus,
                                    RunData& run, const Evaluation& evaluation) {
  const Shape& shape = run.compiled().shapes()[index];
  std::optional<BatchHint> hint;
  const bool qualified = std::ranges::any_of(shape.constraints, [](const Constraint& c) {
    return std::holds_alternative<Constraint::Qualified>(c.form);
  });
  // For a node shape (no path), has_values is true at once. For other shapes, focus nodes are
  // scanned only until one has values, reusing one local buffer. The hint records the current
  // depth.
  if (focus.size() >= 2 && !shape.deactivated && qualified) {
    bool has_values = !shape.path;
    std::vector<rdf::TermId> values;
    for (std::size_t i = 0; i < focus.size() && !has_values; ++i) {
      run.values(index, focus[i], values);
      has_values = !values.empty();
    }
    hint = BatchHint{index, evaluation.depth(), has_values};
  }
  return hint;
}

}  // namespace

// Appends the violations of one shape for one focus node to out. It returns an error from depth
// checks, constraints or descents, leaving what was already appended in place.
Result<void> evaluate_inner(std::size_t index, rdf::TermId focus, RunData& run,
                            std::vector<Violation>& out, Evaluation& evaluation) {
  const CompiledShapes& compiled = run.compiled();
  const std::vector<Shape>& shapes = compiled.shapes();
  const Shape& shape = shapes[index];
  if (shape.deactivated) return {};
  // A depth error stops the evaluation before any value is loaded.
  VB_TRY(evaluation.check_depth(shapes));
  // The batch hint can change what a shape's evaluation gives, so an evaluation it is meant for
  // is neither reused nor remembered.
  std::optional<ReusedEvaluation> reused;
  if (shape.reused && !evaluation.batch_applies_to(index)) [[unlikely]] {
    // The key combines the shape, focus, depth and whether the shape reaches recursion. When the
    // memo already holds it, nothing more runs.
    const auto key = EvaluationMemo::key(index, focus, evaluation.depth(), shape.reaches_recursion);
    if (reused.emplace(run.memo(), key, out, evaluation).reused()) return {};
  }
  // The buffer is taken by depth, so a nested evaluation at another depth writes elsewhere and
  // values stays intact for the property loop.
  std::vector<rdf::TermId>& values = run.value_buffer(evaluation.depth());
  run.values(index, focus, values);
  ShapeRun shape_run(compiled, index, focus, values, run, out, evaluation);
  for (std::size_t i = 0; i < shape.constraints.size(); ++i) {
    VB_TRY(shape_run.run_constraint(i));
  }
  // Each property shape gets every value node as its focus node. Its violations go straight into
  // out.
  if (!shape.properties.empty() && !values.empty()) {
    for (std::size_t property : shape.properties) {
      if (evaluation.skip_recursive(index, kPropertyComponent, property, shapes)) continue;
      for (rdf::TermId value : values) {
        // Checked by hand: VB_TRY's larger error path here makes GCC stop inlining the descent
        // step into this, the hottest loop of a validation (1.3% more instructions per validation).
        auto evaluated = evaluation.descend({kPropertyComponent, index}, [&] {
          return evaluate_inner(property, value, run, out, evaluation);
        });
        // The error is returned unchanged; later properties and values are not evaluated.
        if (!evaluated) return evaluated;
      }
    }
  }
  // Stored only after every step succeeded, so an error never leaves a partial result in the memo.
  if (reused) reused->remember(run.memo(), out, evaluation);
  return {};
}

Result<void> evaluate_batch(std::size_t index, std::span<const rdf::TermId> focus, RunData& run,
                            std::vector<Violation>& out, Evaluation& evaluation) {
  // The hint is in force only while this loop runs; it is empty unless batch_hint's conditions
  // hold.
  return evaluation.with_batch(batch_hint(index, focus, run, evaluation), [&]() -> Result<void> {
    for (rdf::TermId node : focus) VB_TRY(evaluate_inner(index, node, run, out, evaluation));
    return {};
  });
}

}  // namespace engine::execute
