/*
 * Translates a parsed CONSTRUCT query into a RuleProgram. A Translator walks the WHERE algebra,
 * giving each variable name, and each blank node label under a "_:" prefix, a slot numbered in
 * order of first appearance, and interning every constant into the dataset. Graph patterns become
 * lists of alternative conjunctions: a join multiplies the alternatives of its two sides, a union
 * concatenates them, and a filter is appended to each one. The same Translator then maps the
 * template triples, so the head and body share slots. Any algebra outside the supported set fails
 * with a runtime error that quotes the construct.
 */
#include "engine/inference/rule_program.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "query/printer.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"

namespace engine::inference {

namespace {

using Alternatives = std::vector<Conjunction>;

// Every translation failure is built here, so each message carries the same "Invalid inference
// rule" frame around the offending construct's text.
Error unsupported_pattern(std::string_view what) {
  return Error::runtime("Invalid inference rule: " + std::string(what) +
                        " is not supported in inference rules");
}

// One name-to-slot table serves the whole rule, so a name used in the body, in filters, inside
// EXISTS patterns and in the head always maps to one slot. slot_count is final only after the
// template has been translated too.
class Translator {
 public:
  explicit Translator(rdf::Dataset& dataset) : dataset_(dataset) {}

  std::size_t slot_count() const { return slots_.size(); }

  // `?x ex:p _:b`, with neither name seen before, yields slot 0 for ?x, the interned id of ex:p,
  // and slot 1 for "_:b".
  Result<Position> position(const query::TermPattern& pattern) {
    if (const auto* variable = std::get_if<query::Variable>(&pattern)) {
      return Position{true, slot(variable->name)};
    }
    const auto& term = std::get<rdf::Term>(pattern);
    // A blank node in a pattern matches like a variable that no solution reports.
    if (term.is_blank()) return Position{true, slot("_:" + term.value())};
    return Position{false, dataset_.intern(term)};
  }

  // Positions are translated subject, predicate, object in turn, so new names get slots in that
  // order.
  Result<TripleAtom> triple(const query::TriplePattern& pattern) {
    TripleAtom atom;
    const query::TermPattern* parts[] = {&pattern.subject, &pattern.predicate, &pattern.object};
    for (std::size_t i = 0; i < 3; ++i) {
      auto position = VB_TRY(this->position(*parts[i]));
      atom.terms[i] = position;
    }
    return atom;
  }

  // Node types without their own translate overload fall to the template below and fail.
  Result<Alternatives> pattern(const query::GraphPattern& pattern) {
    return std::visit([&](const auto& node) { return translate(node); }, pattern.value);
  }

  Result<Condition> condition(const query::Expression& expression) {
    return std::visit([&](const auto& node) { return translate_expression(node); },
                      expression.value);
  }

 private:
  // try_emplace leaves an existing entry untouched, so a repeated name keeps its first slot; a new
  // name gets the current table size, e.g. the third distinct name gets slot 2.
  Slot slot(const std::string& name) {
    return slots_.try_emplace(name, static_cast<Slot>(slots_.size())).first->second;
  }

  // A basic graph pattern is a single alternative; an empty one yields one conjunction with no
  // atoms.
  Result<Alternatives> translate(const query::Bgp& bgp) {
    Conjunction conjunction;
    for (const auto& pattern : bgp.triples) {
      auto atom = VB_TRY(triple(pattern));
      conjunction.triples.push_back(atom);
    }
    return Alternatives{std::move(conjunction)};
  }

  // A bare predicate path is folded into an ordinary triple atom with a constant predicate, so
  // only compound paths become path atoms.
  Result<Alternatives> translate(const query::PathPattern& node) {
    auto subject = VB_TRY(position(node.subject));
    auto object = VB_TRY(position(node.object));
    auto path = VB_TRY(this->path(node.path));
    Conjunction conjunction;
    if (path.kind == RulePath::Kind::Predicate) {
      conjunction.triples.push_back({{subject, Position{false, path.predicate}, object}});
    } else {
      conjunction.paths.push_back({subject, std::move(path), object});
    }
    return Alternatives{std::move(conjunction)};
  }

  // Cross product of the alternatives: 2 on the left and 3 on the right give 6 conjunctions, each
  // holding the left atoms and filters followed by the right ones. If either side has no
  // alternatives, the result has none.
  Result<Alternatives> translate(const query::Join& node) {
    auto left = VB_TRY(pattern(*node.left));
    auto right = VB_TRY(pattern(*node.right));
    Alternatives joined;
    for (const Conjunction& a : left) {
      for (const Conjunction& b : right) {
        Conjunction both = a;
        both.triples.insert(both.triples.end(), b.triples.begin(), b.triples.end());
        both.paths.insert(both.paths.end(), b.paths.begin(), b.paths.end());
        both.filters.insert(both.filters.end(), b.filters.begin(), b.filters.end());
        joined.push_back(std::move(both));
      }
    }
    return joined;
  }

  // Left alternatives come first, then the right ones.
  Result<Alternatives> translate(const query::Union& node) {
    auto left = VB_TRY(pattern(*node.left));
    auto right = VB_TRY(pattern(*node.right));
    for (Conjunction& c : right) left.push_back(std::move(c));
    return left;
  }

  // Attaching the condition to every alternative gives the same rows as filtering their union, and
  // it keeps each conjunction self-contained for the joins.
  Result<Alternatives> translate(const query::Filter& node) {
    auto inner = VB_TRY(pattern(*node.inner));
    auto condition = VB_TRY(this->condition(node.condition));
    for (Conjunction& c : inner) c.filters.push_back(condition);
    return inner;
  }

  template <typename Node>
  Result<Alternatives> translate(const Node& node) {
    return fail(unsupported_pattern(query::to_sse(query::GraphPattern{node})));
  }

  Result<RulePath> path(const query::PropertyPath& path) {
    return std::visit([&](const auto& node) { return translate_path(node); }, path.value);
  }

  Result<RulePath> translate_path(const rdf::Term& iri) {
    return RulePath{RulePath::Kind::Predicate, dataset_.intern(iri), {}};
  }
  Result<RulePath> translate_path(const query::PathInverse& node) {
    return wrap(RulePath::Kind::Inverse, {&*node.path});
  }
  Result<RulePath> translate_path(const query::PathSequence& node) {
    return wrap(RulePath::Kind::Sequence, {&*node.left, &*node.right});
  }
  Result<RulePath> translate_path(const query::PathAlternative& node) {
    return wrap(RulePath::Kind::Alternative, {&*node.left, &*node.right});
  }
  // An unlisted repetition kind leaves the switch and is refused.
  Result<RulePath> translate_path(const query::PathRepetition& node) {
    switch (node.kind) {
      case query::Repetition::ZeroOrMore:
        return wrap(RulePath::Kind::ZeroOrMore, {&*node.path});
      case query::Repetition::OneOrMore:
        return wrap(RulePath::Kind::OneOrMore, {&*node.path});
      case query::Repetition::ZeroOrOne:
        return wrap(RulePath::Kind::ZeroOrOne, {&*node.path});
    }
    return fail(unsupported_pattern("this repetition"));
  }
  Result<RulePath> translate_path(const query::PathNegatedSet&) {
    return fail(unsupported_pattern("a negated property set"));
  }

  // Operands are translated recursively in order, and the first failure aborts. Composite kinds
  // keep predicate 0.
  Result<RulePath> wrap(RulePath::Kind kind,
                        std::initializer_list<const query::PropertyPath*> operands) {
    RulePath out{kind, 0, {}};
    for (const query::PropertyPath* operand : operands) {
      auto part = VB_TRY(path(*operand));
      out.parts.push_back(std::move(part));
    }
    return out;
  }

  Result<Condition> translate_expression(const query::Variable& variable) {
    return Condition{Condition::Kind::Variable, slot(variable.name), {}, {}};
  }
  Result<Condition> translate_expression(const rdf::Term& term) {
    return Condition{Condition::Kind::Constant, dataset_.intern(term), {}, {}};
  }
  // Only the five operators in kKinds are accepted; any other operator reports the whole
  // expression. Operands are translated recursively in order.
  Result<Condition> translate_expression(const query::Operation& node) {
    static constexpr std::pair<query::Operator, Condition::Kind> kKinds[] = {
        {query::Operator::Not, Condition::Kind::Not},
        {query::Operator::And, Condition::Kind::And},
        {query::Operator::Or, Condition::Kind::Or},
        {query::Operator::SameTerm, Condition::Kind::SameTerm},
        {query::Operator::Equal, Condition::Kind::Equal}};
    const auto* kind =
        std::ranges::find(kKinds, node.op, &std::pair<query::Operator, Condition::Kind>::first);
    if (kind == std::end(kKinds)) {
      return fail(unsupported_pattern(query::to_sse(query::Expression{node})));
    }
    Condition out{kind->second, 0, {}, {}};
    for (const query::Expression& operand : node.operands) {
      auto inner = VB_TRY(condition(operand));
      out.operands.push_back(std::move(inner));
    }
    return out;
  }
  // The nested pattern uses the rule's slot table, so a variable that appears both outside and
  // inside EXISTS refers to the same slot.
  Result<Condition> translate_expression(const query::Exists& node) {
    auto inner = VB_TRY(pattern(*node.pattern));
    return Condition{Condition::Kind::Exists, 0, {}, std::move(inner)};
  }
  template <typename Node>
  Result<Condition> translate_expression(const Node& node) {
    return fail(unsupported_pattern(query::to_sse(query::Expression{node})));
  }

  rdf::Dataset& dataset_;
  rdf::HashMap<std::string, Slot> slots_;
};

}  // namespace

// The body is translated before the template, so body variables get the lower slots, while a
// template variable absent from the body gets a slot of its own that no body atom binds.
Result<RuleProgram> translate_rule(const query::Query& query, rdf::Dataset& dataset) {
  if (query.form != query::QueryForm::Construct)
    return fail(unsupported_pattern("a non-CONSTRUCT query"));
  Translator translator(dataset);
  auto body = VB_TRY(translator.pattern(query.pattern));
  RuleProgram program;
  for (const query::TriplePattern& pattern : query.construct_template) {
    const query::TermPattern* parts[] = {&pattern.subject, &pattern.predicate, &pattern.object};
    for (const auto* part : parts) {
      const auto* term = std::get_if<rdf::Term>(part);
      // Blank template nodes are refused here because triple() would otherwise treat them as
      // slots, just as it does in the body.
      if (term && term->is_blank()) return fail(unsupported_pattern("a blank node in a template"));
    }
    auto atom = VB_TRY(translator.triple(pattern));
    program.head.push_back(atom);
  }
  program.body = std::move(body);
  program.slot_count = translator.slot_count();
  // The joins track bound slots in one 64-bit mask.
  if (program.slot_count > 64) return fail(unsupported_pattern("more than 64 variables"));
  return program;
}

// Appends without clearing `out` and without removing duplicates; for Exists it also adds the
// slots bound by each alternative's atoms and read by its filters.
void condition_slots(const Condition& condition, std::vector<Slot>& out) {
  if (condition.kind == Condition::Kind::Variable) out.push_back(condition.id);
  for (const Condition& operand : condition.operands) condition_slots(operand, out);
  for (const Conjunction& conjunction : condition.pattern) {
    for (Slot slot : atom_slots(conjunction)) out.push_back(slot);
    for (const Condition& filter : conjunction.filters) condition_slots(filter, out);
  }
}

// Only the endpoints of triple and path atoms count; filters are ignored, and path internals hold
// only constants.
std::vector<Slot> atom_slots(const Conjunction& conjunction) {
  std::vector<Slot> out;
  const auto add = [&](const Position& p) {
    if (p.is_variable) out.push_back(p.id);
  };
  for (const TripleAtom& atom : conjunction.triples) std::ranges::for_each(atom.terms, add);
  for (const PathAtom& atom : conjunction.paths) {
    add(atom.subject);
    add(atom.object);
  }
  // Sorting before unique removes every repeat, e.g. slots 2, 0, 2 become 0, 2.
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace engine::inference
