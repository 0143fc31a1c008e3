/*
 * Parses the pattern part of SPARQL text by recursive descent into algebra patterns. A group in
 * braces is read element by element. Triples pass through the subject, property-list and
 * object-list readers down to single graph nodes, and property paths are read by precedence from
 * alternatives down to primaries. Elements combine left to right: the group built so far becomes
 * the left side of OPTIONAL, MINUS, BIND and LATERAL, and is otherwise joined, with the empty BGP
 * as identity. The counter block_ rises at each brace and after each non-triple element, and
 * note_blank_node_label uses it to reject one label in two BGPs. That check is off while a
 * CONSTRUCT template is read.
 */
#include <absl/strings/str_cat.h>

#include "query/query_parser.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

// True only for a BGP alternative holding no triples; any other kind of pattern gives false.
bool is_empty_bgp(const GraphPattern& pattern) {
  const auto* bgp = std::get_if<Bgp>(&pattern.value);
  return bgp != nullptr && bgp->triples.empty();
}

// Join with the empty BGP as identity, as the algebra's simplification step has it.
void join_into(GraphPattern& group, GraphPattern pattern) {
  // An empty right side leaves the group as it is.
  if (is_empty_bgp(pattern)) return;
  // An empty group is replaced outright, so no Join ever has an empty BGP as its left side.
  if (is_empty_bgp(group)) {
    group = std::move(pattern);
    return;
  }
  // The group so far becomes the left side, so joins nest left-deep in source order: A B C gives
  // Join(Join(A, B), C).
  group.value = Join{std::move(group), std::move(pattern)};
}

// Wraps one IRI as a single-predicate path, the form a verb takes when paths are allowed.
PropertyPath link(std::string_view iri) {
  return PropertyPath{rdf::Term::iri(std::string(iri))};
}

}  // namespace

Parsed<GraphPattern> QueryParser::parse_group_graph_pattern() {
  GroupParts parts = VB_TRY(parse_group_graph_pattern_parts());
  // The group's filters wrap everything parsed in it, so a FILTER written first still sees
  // variables bound after it.
  if (parts.filter) {
    parts.pattern.value = Filter{std::move(*parts.filter), std::move(parts.pattern)};
  }
  return std::move(parts.pattern);
}

Parsed<GroupParts> QueryParser::parse_group_graph_pattern_parts() {
  // The guard lives until return, covering the whole nested group; descend() failing ends the
  // parse.
  const DepthGuard guard = VB_TRY(descend());
  VB_TRY(expect("{"));
  // Raising block_ at both braces gives the labels before, inside and after a nested group three
  // different block numbers.
  ++block_;
  GroupParts parts;
  // A group opening with SELECT is a subquery and holds nothing else.
  if (is_keyword("SELECT")) {
    parts.pattern = VB_TRY(parse_sub_select());
  } else {
    parts = VB_TRY(parse_group_elements());
  }
  ++block_;
  VB_TRY(expect("}"));
  return parts;
}

// The elements of one group in order: filters apply to the whole group, OPTIONAL, MINUS,
// BIND and LATERAL take the group so far as their left side, everything else is joined.
Parsed<GroupParts> QueryParser::parse_group_elements() {
  // Starts from the empty BGP so join_into can treat the first element as identity.
  GraphPattern group{Bgp{}};
  std::vector<Expression> filters;
  ChainGuard chain(*this);
  while (true) {
    // Every element counts as one link of the chain; a failing add ends the parse.
    VB_TRY(chain.add());
    // Triples are tried first; at_triples_start excludes '{' and keywords, which fall to the
    // branches below.
    if (at_triples_start()) {
      join_into(group, VB_TRY(parse_triples_block()));
    } else if (accept_keyword("FILTER")) {
      // The condition is parsed straight into a new slot of filters; the '.' after a FILTER is
      // optional.
      VB_TRY(parse_constraint(filters.emplace_back()));
      accept(".");
    } else if (VB_TRY(parse_pattern_element(group))) {
      // A blank-node label may not reach across anything but a FILTER.
      ++block_;
      accept(".");
    } else {
      // Anything else, usually '}', ends the group and is left for the caller to check.
      break;
    }
  }
  if (filters.empty()) return GroupParts{std::move(group), std::nullopt};
  // Several filters fold left-deep: f1, f2, f3 give And(And(f1, f2), f3), each extra conjunct
  // counted as a chain link.
  Expression condition = std::move(filters.front());
  for (std::size_t i = 1; i < filters.size(); ++i) {
    VB_TRY(chain.add());
    condition = make_operation(Operator::And, std::move(condition), std::move(filters[i]));
  }
  return GroupParts{std::move(group), std::move(condition)};
}

// Decides whether a property list follows; ^, ! and ( start a verb only where paths are allowed.
bool QueryParser::at_verb_start(bool allow_paths) const {
  const Token& token = peek();
  return token.kind == TokenKind::Variable || at_iri() ||
         (token.kind == TokenKind::Name && token.text == "a") ||
         (allow_paths && (token.is("^") || token.is("!") || token.is("(")));
}

// The keyword `a` for rdf:type; unlike other keywords it is case-sensitive.
bool QueryParser::accept_a() {
  // Compares the raw text, so "A" is not rdf:type.
  if (peek().kind != TokenKind::Name || peek().text != "a") return false;
  advance();
  return true;
}

bool QueryParser::at_triples_start() const {
  // The tokens a triple's subject can start with, literals, '(' and '[' included.
  const Token& token = peek();
  return token.kind == TokenKind::Variable || token.kind == TokenKind::Iri ||
         token.kind == TokenKind::PrefixedName || token.kind == TokenKind::BlankNodeLabel ||
         at_literal() || token.is("(") || token.is("[");
}

// One element other than triples and FILTER, added to the group; false when none follows.
Parsed<bool> QueryParser::parse_pattern_element(GraphPattern& group) {
  // A '{' starts a group that parse_union may extend with UNION branches.
  if (peek().is("{")) {
    join_into(group, VB_TRY(parse_union()));
  } else if (accept_keyword("OPTIONAL")) {
    // The optional group's own filters become the left join's condition, so they see the
    // variables of the left side too.
    auto [optional, condition] = VB_TRY(parse_group_graph_pattern_parts());
    // When the optional group has no filter the condition is nullopt.
    group.value = LeftJoin{std::move(group), std::move(optional), std::move(condition)};
  } else if (accept_keyword("MINUS")) {
    // Unlike OPTIONAL, the right side's filters stay inside it.
    GraphPattern right = VB_TRY(parse_group_graph_pattern());
    group.value = Minus{std::move(group), std::move(right)};
  } else if (accept_keyword("LATERAL")) {
    GraphPattern right = VB_TRY(parse_group_graph_pattern());
    group.value = Lateral{std::move(group), std::move(right)};
  } else if (accept_keyword("GRAPH")) {
    TermPattern name = VB_TRY(parse_var_or_iri());
    GraphPattern inner = VB_TRY(parse_group_graph_pattern());
    // GRAPH and SERVICE patterns are joined with the group, not given it as their left side.
    join_into(group, GraphPattern{Graph{std::move(name), std::move(inner)}});
  } else if (accept_keyword("SERVICE")) {
    // SILENT is only recognised directly after SERVICE.
    const bool silent = accept_keyword("SILENT");
    TermPattern name = VB_TRY(parse_var_or_iri());
    GraphPattern inner = VB_TRY(parse_group_graph_pattern());
    join_into(group, GraphPattern{Service{std::move(name), std::move(inner), silent}});
  } else if (accept_keyword("VALUES")) {
    join_into(group, GraphPattern{VB_TRY(parse_data_block())});
  } else if (is_keyword("BIND")) {
    VB_TRY(parse_bind(group));
  } else {
    return false;
  }
  return true;
}

Parsed<void> QueryParser::parse_bind(GraphPattern& group) {
  // The offset of the BIND keyword places the error below at BIND rather than at the variable.
  const std::size_t offset = advance().offset;
  VB_TRY(expect("("));
  Expression expression;
  VB_TRY(parse_expression(expression));
  VB_TRY(expect_keyword("AS"));
  Variable variable = VB_TRY(parse_variable());
  VB_TRY(expect(")"));
  // Only the group parsed so far counts: ?x :p ?o . BIND(1 AS ?x) fails, while the BIND written
  // before the triple passes.
  const auto in_scope = in_scope_variables(group);
  if (std::ranges::find(in_scope, variable) != in_scope.end()) {
    return fail_at(
        offset, absl::StrCat("?", variable.name, " is assigned by BIND but is already in scope"));
  }
  // The group so far becomes the inner pattern that the new variable extends.
  group.value = Extend{std::move(group), std::move(variable), std::move(expression)};
  return {};
}

// Triples separated by '.', as adjacent triple patterns gathered into BGPs joined with the path
// patterns between them, in order.
Parsed<GraphPattern> QueryParser::parse_triples_block() {
  std::vector<TriplesElement> elements;
  while (true) {
    // Paths are allowed here; every element comes back in text order.
    auto more = VB_TRY(parse_triples_same_subject(true));
    elements.insert(elements.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    if (accept(".")) {
      // A '.' may end the block when no further triple follows it.
      if (!at_triples_start()) break;
    } else {
      // Triples that follow need the '.' between them; only other patterns may follow without.
      if (at_triples_start()) VB_TRY(expect("."));
      break;
    }
  }
  // Counts the path patterns joined in, since each adds a link to the left-deep join.
  ChainGuard chain(*this);
  GraphPattern result{Bgp{}};
  Bgp pending;
  // Adjacent triples share one BGP and a path splits them: ?a :p ?b . ?b :q* ?c . ?c :r ?d gives
  // Join(Join(BGP, path), BGP).
  const auto flush = [&] {
    if (pending.triples.empty()) return;
    join_into(result, GraphPattern{std::move(pending)});
    // Reset after the move so the next run of triples starts from an empty BGP.
    pending = Bgp{};
  };
  for (auto& element : elements) {
    if (auto* triple = std::get_if<TriplePattern>(&element)) {
      pending.triples.push_back(std::move(*triple));
      continue;
    }
    flush();
    VB_TRY(chain.add());
    join_into(result, GraphPattern{std::move(std::get<PathPattern>(element))});
  }
  // Emits the triples that trail the last path pattern.
  flush();
  return result;
}

Parsed<GraphPattern> QueryParser::parse_union() {
  ChainGuard chain(*this);
  GraphPattern pattern = VB_TRY(parse_group_graph_pattern());
  // UNION chains left-deep: {A} UNION {B} UNION {C} gives Union(Union(A, B), C).
  while (accept_keyword("UNION")) {
    VB_TRY(chain.add());
    GraphPattern right = VB_TRY(parse_group_graph_pattern());
    pattern.value = Union{std::move(pattern), std::move(right)};
  }
  return pattern;
}

Parsed<Values> QueryParser::parse_data_block() {
  Values values;
  // UNDEF becomes nullopt; everything else must be a data value.
  const auto value = [this]() -> Parsed<std::optional<rdf::Term>> {
    if (accept_keyword("UNDEF")) return std::nullopt;
    return parse_data_value();
  };
  // The short form VALUES ?x { ... } has one variable, and each value is a row of one.
  if (peek().kind == TokenKind::Variable) {
    values.variables.push_back(take_variable());
    VB_TRY(expect("{"));
    while (!accept("}")) values.rows.push_back({VB_TRY(value())});
    return values;
  }
  VB_TRY(expect("("));
  while (peek().kind == TokenKind::Variable) values.variables.push_back(take_variable());
  VB_TRY(expect(")"));
  VB_TRY(expect("{"));
  while (!accept("}")) {
    VB_TRY(expect("("));
    std::vector<std::optional<rdf::Term>> row;
    while (!peek().is(")")) {
      // Checked before reading each value, so a surplus value fails at once.
      if (row.size() == values.variables.size()) {
        return fail("a VALUES row has more values than variables");
      }
      row.push_back(VB_TRY(value()));
    }
    // For a row like (1) under (?a ?b) the count check fails; the row's ')' is still unconsumed
    // then.
    if (row.size() != values.variables.size()) {
      return fail("a VALUES row has fewer values than variables");
    }
    // Consumes the ')' that ended the row.
    advance();
    values.rows.push_back(std::move(row));
  }
  return values;
}

Parsed<std::vector<TriplesElement>> QueryParser::parse_triples_same_subject(bool allow_paths) {
  std::vector<TriplesElement> out;
  // A non-empty [ ... ] or ( ... ) subject already forms triples and may stand alone; [] and ()
  // are plain terms that need a property list.
  const bool triples_node =
      (peek().is("[") && !peek(1).is("]")) || (peek().is("(") && !peek(1).is(")"));
  TermPattern subject;
  VB_TRY(parse_graph_node(allow_paths, subject, out));
  // A property list is read whenever a verb follows, and always after a plain term, where a
  // missing verb then fails.
  if (at_verb_start(allow_paths) || !triples_node) {
    VB_TRY(parse_property_list(subject, allow_paths, out));
  }
  return out;
}

Parsed<void> QueryParser::parse_property_list(const TermPattern& subject, bool allow_paths,
                                              std::vector<TriplesElement>& out) {
  while (true) {
    std::variant<Variable, PropertyPath> verb;
    // A variable verb stays a variable and never becomes a path.
    if (peek().kind == TokenKind::Variable) {
      verb = take_variable();
    } else if (allow_paths) {
      VB_TRY(parse_path(verb.emplace<PropertyPath>()));
    } else if (accept_a()) {
      verb = link(rdf::vocab::kRdfType);
    } else {
      verb = PropertyPath{rdf::Term::iri(VB_TRY(parse_iri()))};
    }
    VB_TRY(parse_object_list(subject, verb, allow_paths, out));
    bool more = false;
    // Repeated and trailing ';' are allowed: in ?s :p ?o ; ; . both are consumed, no verb follows,
    // and the list ends.
    while (accept(";")) {
      more = at_verb_start(allow_paths);
      if (more) break;
    }
    if (!more) return {};
  }
}

Parsed<void> QueryParser::parse_object_list(const TermPattern& subject,
                                            const std::variant<Variable, PropertyPath>& verb,
                                            bool allow_paths, std::vector<TriplesElement>& out) {
  do {
    // The triple comes before those of a nested object node, as the text reads.
    std::vector<TriplesElement> nested;
    TermPattern object;
    VB_TRY(parse_graph_node(allow_paths, object, nested));
    // A variable verb makes a triple at once; a path goes through add_element, which may split it.
    if (const auto* variable = std::get_if<Variable>(&verb)) {
      out.emplace_back(TriplePattern{subject, *variable, std::move(object)});
    } else {
      VB_TRY(add_element(subject, std::get<PropertyPath>(verb), object, out));
    }
    out.insert(out.end(), std::make_move_iterator(nested.begin()),
               std::make_move_iterator(nested.end()));
  } while (accept(","));
  return {};
}

// Predicates and inverted predicates become triple patterns and sequences are split at a fresh
// variable; every other path stays a path pattern.
Parsed<void> QueryParser::add_element(const TermPattern& subject, const PropertyPath& path,
                                      const TermPattern& object, std::vector<TriplesElement>& out) {
  // A plain IRI is an ordinary triple pattern.
  if (const auto* iri = std::get_if<rdf::Term>(&path.value)) {
    out.emplace_back(TriplePattern{subject, *iri, object});
    return {};
  }
  // ^:p with an IRI inside swaps the ends: ?s ^:p ?o becomes ?o :p ?s.
  if (const auto* inverse = std::get_if<PathInverse>(&path.value)) {
    if (const auto* iri = std::get_if<rdf::Term>(&inverse->path->value)) {
      out.emplace_back(TriplePattern{object, *iri, subject});
      return {};
    }
  }
  if (const auto* sequence = std::get_if<PathSequence>(&path.value)) {
    VB_TRY(check_stack());  // a sequence of many steps is a tall chain
    // ?s :p/:q ?o becomes ?s :p ?j . ?j :q ?o with a fresh variable ?j; each half recurses, so
    // nested sequences and inverses inside them are split too.
    const TermPattern joint = fresh_variable("p");
    VB_TRY(add_element(subject, *sequence->left, joint, out));
    return add_element(joint, *sequence->right, object, out);
  }
  // Alternatives, repetitions, negated sets and inverses of anything but an IRI stay whole, e.g.
  // :p*.
  out.emplace_back(PathPattern{subject, path, object});
  return {};
}

Parsed<void> QueryParser::parse_graph_node(bool allow_paths, TermPattern& node,
                                           std::vector<TriplesElement>& out) {
  if (peek().is("[")) {
    // [] and [ ... ] both take a fresh blank node as the node.
    node = fresh_blank_node();
    // [] is two tokens and adds no triples.
    if (peek(1).is("]")) {
      advance();
      advance();
      return {};
    }
    const DepthGuard guard = VB_TRY(descend());
    advance();
    // The bracketed property list uses the new blank node as its subject.
    VB_TRY(parse_property_list(node, allow_paths, out));
    return expect("]");
  }
  if (peek().is("(")) {
    if (peek(1).is(")")) {
      advance();
      advance();
      // () is rdf:nil and adds no triples.
      node = rdf::Term::iri(std::string(rdf::vocab::kRdfNil));
      return {};
    }
    const DepthGuard guard = VB_TRY(descend());
    advance();
    const rdf::Term first_property = rdf::Term::iri(std::string(rdf::vocab::kRdfFirst));
    const rdf::Term rest_property = rdf::Term::iri(std::string(rdf::vocab::kRdfRest));
    // ( :a :b ) gives c1 rdf:first :a, c1 rdf:rest c2, c2 rdf:first :b, c2 rdf:rest rdf:nil, with
    // c1 and c2 fresh blank nodes and c1 the node.
    node = fresh_blank_node();
    TermPattern cell = node;
    while (true) {
      TermPattern item;
      // Items may be nested nodes; their own triples land in out before the rdf:first triple that
      // names them.
      VB_TRY(parse_graph_node(allow_paths, item, out));
      out.emplace_back(TriplePattern{cell, first_property, std::move(item)});
      // The empty list was handled above, so the loop reads at least one item before a ')' can end
      // it.
      if (accept(")")) break;
      TermPattern next = fresh_blank_node();
      out.emplace_back(TriplePattern{cell, rest_property, next});
      cell = std::move(next);
    }
    out.emplace_back(
        TriplePattern{cell, rest_property, rdf::Term::iri(std::string(rdf::vocab::kRdfNil))});
    return {};
  }
  // Anything else must be a variable or a single RDF term.
  return parse_var_or_term(node);
}

Parsed<void> QueryParser::parse_var_or_term(TermPattern& out) {
  const Token& token = peek();
  if (token.kind == TokenKind::Variable) {
    out = take_variable();
  } else if (at_iri()) {
    out = rdf::Term::iri(VB_TRY(parse_iri()));
  } else if (token.kind == TokenKind::BlankNodeLabel) {
    // The label is checked before its token is consumed; a label already seen under another block
    // number fails.
    VB_TRY(note_blank_node_label(token.text));
    out = rdf::Term::blank(advance().text);
  } else if (at_literal()) {
    out = VB_TRY(parse_literal());
  } else {
    return fail_expected("a variable or an RDF term");
  }
  return {};
}

// Used for GRAPH and SERVICE names, where literals and blank nodes are not accepted.
Parsed<TermPattern> QueryParser::parse_var_or_iri() {
  if (peek().kind == TokenKind::Variable) return take_variable();
  return rdf::Term::iri(VB_TRY(parse_iri()));
}

Parsed<void> QueryParser::note_blank_node_label(const std::string& label) {
  // With checking off, labels are neither checked nor recorded.
  if (!checking_labels_) return {};
  // try_emplace keeps the block of the first use, so only later uses are compared against it.
  const auto [entry, inserted] = label_blocks_.try_emplace(label, block_);
  if (!inserted && entry->second != block_) {
    return fail(absl::StrCat("blank node _:", label, " is used in two basic graph patterns"));
  }
  return {};
}

Parsed<std::vector<TriplePattern>> QueryParser::parse_construct_triples() {
  VB_TRY(expect("{"));
  // Template labels are not checked, since one template may repeat a label across triples.
  checking_labels_ = false;
  std::vector<TriplePattern> triples;
  while (!peek().is("}")) {
    // Paths are disallowed, so every element is a TriplePattern and std::get cannot fail.
    for (auto& element : VB_TRY(parse_triples_same_subject(false))) {
      triples.push_back(std::move(std::get<TriplePattern>(element)));
    }
    // Triples are separated by '.'; without one the template must close.
    if (!accept(".")) break;
  }
  checking_labels_ = true;
  VB_TRY(expect("}"));
  return triples;
}

// ---- property paths ----

Parsed<void> QueryParser::parse_path(PropertyPath& out) {
  // The lowest precedence: :a|:b/:c gives Alternative(:a, Sequence(:b, :c)), and alternatives
  // chain left-deep.
  const DepthGuard guard = VB_TRY(descend());
  ChainGuard chain(*this);
  VB_TRY(parse_path_sequence(out));
  while (accept("|")) {
    VB_TRY(chain.add());
    PropertyPath right;
    VB_TRY(parse_path_sequence(right));
    out.value = PathAlternative{std::move(out), std::move(right)};
  }
  return {};
}

Parsed<void> QueryParser::parse_path_sequence(PropertyPath& out) {
  ChainGuard chain(*this);
  VB_TRY(parse_path_element(out));
  // '/' binds tighter than '|' and chains left-deep: :a/:b/:c gives Sequence(Sequence(:a, :b),
  // :c).
  while (accept("/")) {
    VB_TRY(chain.add());
    PropertyPath right;
    VB_TRY(parse_path_element(right));
    out.value = PathSequence{std::move(out), std::move(right)};
  }
  return {};
}

Parsed<void> QueryParser::parse_path_element(PropertyPath& out) {
  const bool inverse = accept("^");
  VB_TRY(parse_path_primary(out));
  const Token& token = peek();
  // Only one modifier is read after a primary.
  if (token.is("?") || token.is("*") || token.is("+")) {
    const Repetition kind = token.is("?")   ? Repetition::ZeroOrOne
                            : token.is("*") ? Repetition::ZeroOrMore
                                            : Repetition::OneOrMore;
    advance();
    out.value = PathRepetition{kind, std::move(out)};
  }
  // The inverse wraps the repetition: ^:p* gives Inverse(Repetition(:p)).
  if (inverse) out.value = PathInverse{std::move(out)};
  return {};
}

Parsed<void> QueryParser::parse_path_primary(PropertyPath& out) {
  // 'a' is tried before at_iri so the bare keyword maps to rdf:type.
  if (accept_a()) {
    out = link(rdf::vocab::kRdfType);
  } else if (at_iri()) {
    out.value = rdf::Term::iri(VB_TRY(parse_iri()));
  } else if (accept("!")) {
    out = VB_TRY(parse_negated_property_set());
  } else if (peek().is("(")) {
    // A bracketed path is another nesting level and restarts at alternatives.
    const DepthGuard guard = VB_TRY(descend());
    advance();
    VB_TRY(parse_path(out));
    return expect(")");
  } else {
    return fail_expected("a property path");
  }
  return {};
}

// !p, !^p, !(p1|^p2|...): the forward members form one set, the inverse members another under
// an inverse, and with both present the two are alternatives.
Parsed<PropertyPath> QueryParser::parse_negated_property_set() {
  std::vector<rdf::Term> forward;
  std::vector<rdf::Term> backward;
  const auto member = [&]() -> Parsed<void> {
    const bool inverse = accept("^");
    std::string iri = accept_a() ? std::string(rdf::vocab::kRdfType) : VB_TRY(parse_iri());
    (inverse ? backward : forward).push_back(rdf::Term::iri(std::move(iri)));
    return {};
  };
  // !() yields an empty forward set.
  if (accept("(")) {
    if (!accept(")")) {
      do {
        VB_TRY(member());
      } while (accept("|"));
      VB_TRY(expect(")"));
    }
  } else {
    VB_TRY(member());
  }
  PropertyPath forward_set{PathNegatedSet{std::move(forward)}};
  // With no inverse members the forward set stands alone, even when empty.
  if (backward.empty()) return forward_set;
  PropertyPath backward_set{PathInverse{PropertyPath{PathNegatedSet{std::move(backward)}}}};
  // With only inverse members the result is the inverse of their negated set.
  if (std::get<PathNegatedSet>(forward_set.value).iris.empty()) return backward_set;
  // Both kinds present: !(:p|^:q) gives Alternative(NegatedSet{:p}, Inverse(NegatedSet{:q})).
  return PropertyPath{PathAlternative{std::move(forward_set), std::move(backward_set)}};
}

}  // namespace query
