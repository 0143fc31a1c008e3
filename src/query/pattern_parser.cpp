#include <absl/strings/str_cat.h>

#include "query/query_parser.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

bool is_empty_bgp(const GraphPattern& pattern) {
  const auto* bgp = std::get_if<Bgp>(&pattern.value);
  return bgp != nullptr && bgp->triples.empty();
}

// Join with the empty BGP as identity, as the algebra's simplification step has it.
void join_into(GraphPattern& group, GraphPattern pattern) {
  if (is_empty_bgp(pattern)) return;
  if (is_empty_bgp(group)) {
    group = std::move(pattern);
    return;
  }
  group.value = Join{std::move(group), std::move(pattern)};
}

PropertyPath link(std::string_view iri) {
  return PropertyPath{rdf::Term::iri(std::string(iri))};
}

}  // namespace

GraphPattern QueryParser::parse_group_graph_pattern() {
  GroupParts parts = parse_group_graph_pattern_parts();
  if (parts.filter) {
    parts.pattern.value = Filter{std::move(*parts.filter), std::move(parts.pattern)};
  }
  return std::move(parts.pattern);
}

GroupParts QueryParser::parse_group_graph_pattern_parts() {
  DepthGuard guard(*this);
  expect("{");
  ++block_;
  GroupParts parts;
  if (is_keyword("SELECT")) {
    parts.pattern = parse_sub_select();
  } else {
    parts = parse_group_elements();
  }
  ++block_;
  expect("}");
  return parts;
}

// The elements of one group in order: filters apply to the whole group, OPTIONAL, MINUS,
// BIND and LATERAL take the group so far as their left side, everything else is joined.
GroupParts QueryParser::parse_group_elements() {
  GraphPattern group{Bgp{}};
  std::vector<Expression> filters;
  ChainGuard chain(*this);
  while (true) {
    chain.add();
    if (at_triples_start()) {
      join_into(group, parse_triples_block());
    } else if (accept_keyword("FILTER")) {
      filters.push_back(parse_constraint());
      accept(".");
    } else if (parse_pattern_element(group)) {
      // A blank-node label may not reach across anything but a FILTER.
      ++block_;
      accept(".");
    } else {
      break;
    }
  }
  if (filters.empty()) return {std::move(group), std::nullopt};
  Expression condition = std::move(filters.front());
  for (std::size_t i = 1; i < filters.size(); ++i) {
    chain.add();
    condition = make_operation(Operator::And, std::move(condition), std::move(filters[i]));
  }
  return {std::move(group), std::move(condition)};
}

bool QueryParser::at_verb_start(bool allow_paths) const {
  const Token& token = peek();
  return token.kind == TokenKind::Variable || at_iri() ||
         (token.kind == TokenKind::Name && token.text == "a") ||
         (allow_paths && (token.is("^") || token.is("!") || token.is("(")));
}

// The keyword `a` for rdf:type; unlike other keywords it is case-sensitive.
bool QueryParser::accept_a() {
  if (peek().kind != TokenKind::Name || peek().text != "a") return false;
  advance();
  return true;
}

bool QueryParser::at_triples_start() const {
  const Token& token = peek();
  return token.kind == TokenKind::Variable || token.kind == TokenKind::Iri ||
         token.kind == TokenKind::PrefixedName || token.kind == TokenKind::BlankNodeLabel ||
         at_literal() || token.is("(") || token.is("[");
}

// One element other than triples and FILTER, added to the group; false when none follows.
bool QueryParser::parse_pattern_element(GraphPattern& group) {
  if (peek().is("{")) {
    join_into(group, parse_union());
  } else if (accept_keyword("OPTIONAL")) {
    // The optional group's own filters become the left join's condition, so they see the
    // variables of the left side too.
    auto [optional, condition] = parse_group_graph_pattern_parts();
    group.value = LeftJoin{std::move(group), std::move(optional), std::move(condition)};
  } else if (accept_keyword("MINUS")) {
    group.value = Minus{std::move(group), parse_group_graph_pattern()};
  } else if (accept_keyword("LATERAL")) {
    group.value = Lateral{std::move(group), parse_group_graph_pattern()};
  } else if (accept_keyword("GRAPH")) {
    TermPattern name = parse_var_or_iri();
    join_into(group, GraphPattern{Graph{std::move(name), parse_group_graph_pattern()}});
  } else if (accept_keyword("SERVICE")) {
    const bool silent = accept_keyword("SILENT");
    TermPattern name = parse_var_or_iri();
    join_into(group, GraphPattern{Service{std::move(name), parse_group_graph_pattern(), silent}});
  } else if (accept_keyword("VALUES")) {
    join_into(group, GraphPattern{parse_data_block()});
  } else if (is_keyword("BIND")) {
    parse_bind(group);
  } else {
    return false;
  }
  return true;
}

void QueryParser::parse_bind(GraphPattern& group) {
  const std::size_t offset = advance().offset;
  expect("(");
  Expression expression = parse_expression();
  expect_keyword("AS");
  Variable variable = parse_variable();
  expect(")");
  const auto in_scope = in_scope_variables(group);
  if (std::ranges::find(in_scope, variable) != in_scope.end()) {
    fail_at(offset,
            absl::StrCat("?", variable.name, " is assigned by BIND but is already in scope"));
  }
  group.value = Extend{std::move(group), std::move(variable), std::move(expression)};
}

// Triples separated by '.', as adjacent triple patterns gathered into BGPs joined with the path
// patterns between them, in order.
GraphPattern QueryParser::parse_triples_block() {
  std::vector<TriplesElement> elements;
  while (true) {
    auto more = parse_triples_same_subject(true);
    elements.insert(elements.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    if (accept(".")) {
      if (!at_triples_start()) break;
    } else {
      // Triples that follow need the '.' between them; only other patterns may follow without.
      if (at_triples_start()) expect(".");
      break;
    }
  }
  ChainGuard chain(*this);
  GraphPattern result{Bgp{}};
  Bgp pending;
  const auto flush = [&] {
    if (pending.triples.empty()) return;
    join_into(result, GraphPattern{std::move(pending)});
    pending = Bgp{};
  };
  for (auto& element : elements) {
    if (auto* triple = std::get_if<TriplePattern>(&element)) {
      pending.triples.push_back(std::move(*triple));
      continue;
    }
    flush();
    chain.add();
    join_into(result, GraphPattern{std::move(std::get<PathPattern>(element))});
  }
  flush();
  return result;
}

GraphPattern QueryParser::parse_union() {
  ChainGuard chain(*this);
  GraphPattern pattern = parse_group_graph_pattern();
  while (accept_keyword("UNION")) {
    chain.add();
    pattern.value = Union{std::move(pattern), parse_group_graph_pattern()};
  }
  return pattern;
}

Values QueryParser::parse_data_block() {
  Values values;
  const auto value = [this]() -> std::optional<rdf::Term> {
    if (accept_keyword("UNDEF")) return std::nullopt;
    return parse_data_value();
  };
  if (peek().kind == TokenKind::Variable) {
    values.variables.push_back(parse_variable());
    expect("{");
    while (!accept("}")) values.rows.push_back({value()});
    return values;
  }
  expect("(");
  while (peek().kind == TokenKind::Variable) values.variables.push_back(parse_variable());
  expect(")");
  expect("{");
  while (!accept("}")) {
    expect("(");
    std::vector<std::optional<rdf::Term>> row;
    while (!peek().is(")")) {
      if (row.size() == values.variables.size()) {
        fail("a VALUES row has more values than variables");
      }
      row.push_back(value());
    }
    if (row.size() != values.variables.size()) fail("a VALUES row has fewer values than variables");
    advance();
    values.rows.push_back(std::move(row));
  }
  return values;
}

std::vector<TriplesElement> QueryParser::parse_triples_same_subject(bool allow_paths) {
  std::vector<TriplesElement> out;
  const bool triples_node =
      (peek().is("[") && !peek(1).is("]")) || (peek().is("(") && !peek(1).is(")"));
  TermPattern subject = parse_graph_node(allow_paths, out);
  if (at_verb_start(allow_paths) || !triples_node) parse_property_list(subject, allow_paths, out);
  return out;
}

void QueryParser::parse_property_list(const TermPattern& subject, bool allow_paths,
                                      std::vector<TriplesElement>& out) {
  while (true) {
    std::variant<Variable, PropertyPath> verb;
    if (peek().kind == TokenKind::Variable) {
      verb = parse_variable();
    } else if (allow_paths) {
      verb = parse_path();
    } else if (accept_a()) {
      verb = link(rdf::vocab::kRdfType);
    } else {
      verb = PropertyPath{rdf::Term::iri(parse_iri())};
    }
    parse_object_list(subject, verb, allow_paths, out);
    bool more = false;
    while (accept(";")) {
      more = at_verb_start(allow_paths);
      if (more) break;
    }
    if (!more) return;
  }
}

void QueryParser::parse_object_list(const TermPattern& subject,
                                    const std::variant<Variable, PropertyPath>& verb,
                                    bool allow_paths, std::vector<TriplesElement>& out) {
  do {
    // The triple comes before those of a nested object node, as the text reads.
    std::vector<TriplesElement> nested;
    TermPattern object = parse_graph_node(allow_paths, nested);
    if (const auto* variable = std::get_if<Variable>(&verb)) {
      out.emplace_back(TriplePattern{subject, *variable, std::move(object)});
    } else {
      add_element(subject, std::get<PropertyPath>(verb), object, out);
    }
    out.insert(out.end(), std::make_move_iterator(nested.begin()),
               std::make_move_iterator(nested.end()));
  } while (accept(","));
}

// Predicates and inverted predicates become triple patterns and sequences are split at a fresh
// variable; every other path stays a path pattern.
void QueryParser::add_element(const TermPattern& subject, const PropertyPath& path,
                              const TermPattern& object, std::vector<TriplesElement>& out) {
  if (const auto* iri = std::get_if<rdf::Term>(&path.value)) {
    out.emplace_back(TriplePattern{subject, *iri, object});
    return;
  }
  if (const auto* inverse = std::get_if<PathInverse>(&path.value)) {
    if (const auto* iri = std::get_if<rdf::Term>(&inverse->path->value)) {
      out.emplace_back(TriplePattern{object, *iri, subject});
      return;
    }
  }
  if (const auto* sequence = std::get_if<PathSequence>(&path.value)) {
    check_stack();  // a sequence of many steps is a tall chain
    const TermPattern joint = fresh_variable("p");
    add_element(subject, *sequence->left, joint, out);
    add_element(joint, *sequence->right, object, out);
    return;
  }
  out.emplace_back(PathPattern{subject, path, object});
}

TermPattern QueryParser::parse_graph_node(bool allow_paths, std::vector<TriplesElement>& out) {
  if (peek().is("[")) {
    if (peek(1).is("]")) {
      advance();
      advance();
      return fresh_blank_node();
    }
    DepthGuard guard(*this);
    advance();
    TermPattern node = fresh_blank_node();
    parse_property_list(node, allow_paths, out);
    expect("]");
    return node;
  }
  if (peek().is("(")) {
    if (peek(1).is(")")) {
      advance();
      advance();
      return rdf::Term::iri(std::string(rdf::vocab::kRdfNil));
    }
    DepthGuard guard(*this);
    advance();
    const rdf::Term first_property = rdf::Term::iri(std::string(rdf::vocab::kRdfFirst));
    const rdf::Term rest_property = rdf::Term::iri(std::string(rdf::vocab::kRdfRest));
    TermPattern head = fresh_blank_node();
    TermPattern cell = head;
    while (true) {
      TermPattern item = parse_graph_node(allow_paths, out);
      out.emplace_back(TriplePattern{cell, first_property, std::move(item)});
      if (accept(")")) break;
      TermPattern next = fresh_blank_node();
      out.emplace_back(TriplePattern{cell, rest_property, next});
      cell = std::move(next);
    }
    out.emplace_back(
        TriplePattern{cell, rest_property, rdf::Term::iri(std::string(rdf::vocab::kRdfNil))});
    return head;
  }
  return parse_var_or_term();
}

TermPattern QueryParser::parse_var_or_term() {
  const Token& token = peek();
  if (token.kind == TokenKind::Variable) return parse_variable();
  if (at_iri()) return rdf::Term::iri(parse_iri());
  if (token.kind == TokenKind::BlankNodeLabel) {
    note_blank_node_label(token.text);
    return rdf::Term::blank(advance().text);
  }
  if (at_literal()) return parse_literal();
  fail_expected("a variable or an RDF term");
}

TermPattern QueryParser::parse_var_or_iri() {
  if (peek().kind == TokenKind::Variable) return parse_variable();
  return rdf::Term::iri(parse_iri());
}

void QueryParser::note_blank_node_label(const std::string& label) {
  if (!checking_labels_) return;
  const auto [entry, inserted] = label_blocks_.try_emplace(label, block_);
  if (!inserted && entry->second != block_) {
    fail(absl::StrCat("blank node _:", label, " is used in two basic graph patterns"));
  }
}

std::vector<TriplePattern> QueryParser::parse_construct_triples() {
  expect("{");
  checking_labels_ = false;
  std::vector<TriplePattern> triples;
  while (!peek().is("}")) {
    for (auto& element : parse_triples_same_subject(false)) {
      triples.push_back(std::move(std::get<TriplePattern>(element)));
    }
    if (!accept(".")) break;
  }
  checking_labels_ = true;
  expect("}");
  return triples;
}

// ---- property paths ----

PropertyPath QueryParser::parse_path() {
  DepthGuard guard(*this);
  ChainGuard chain(*this);
  PropertyPath path = parse_path_sequence();
  while (accept("|")) {
    chain.add();
    path.value = PathAlternative{std::move(path), parse_path_sequence()};
  }
  return path;
}

PropertyPath QueryParser::parse_path_sequence() {
  ChainGuard chain(*this);
  PropertyPath path = parse_path_element();
  while (accept("/")) {
    chain.add();
    path.value = PathSequence{std::move(path), parse_path_element()};
  }
  return path;
}

PropertyPath QueryParser::parse_path_element() {
  const bool inverse = accept("^");
  PropertyPath path = parse_path_primary();
  const Token& token = peek();
  if (token.is("?") || token.is("*") || token.is("+")) {
    const Repetition kind = token.is("?")   ? Repetition::ZeroOrOne
                            : token.is("*") ? Repetition::ZeroOrMore
                                            : Repetition::OneOrMore;
    advance();
    path.value = PathRepetition{kind, std::move(path)};
  }
  if (inverse) path.value = PathInverse{std::move(path)};
  return path;
}

PropertyPath QueryParser::parse_path_primary() {
  if (accept_a()) return link(rdf::vocab::kRdfType);
  if (at_iri()) return PropertyPath{rdf::Term::iri(parse_iri())};
  if (accept("!")) return parse_negated_property_set();
  if (!peek().is("(")) fail_expected("a property path");
  DepthGuard guard(*this);
  advance();
  PropertyPath path = parse_path();
  expect(")");
  return path;
}

// !p, !^p, !(p1|^p2|...): the forward members form one set, the inverse members another under
// an inverse, and with both present the two are alternatives.
PropertyPath QueryParser::parse_negated_property_set() {
  std::vector<rdf::Term> forward;
  std::vector<rdf::Term> backward;
  const auto member = [&] {
    const bool inverse = accept("^");
    rdf::Term iri = rdf::Term::iri(accept_a() ? std::string(rdf::vocab::kRdfType) : parse_iri());
    (inverse ? backward : forward).push_back(std::move(iri));
  };
  if (accept("(")) {
    if (!accept(")")) {
      do {
        member();
      } while (accept("|"));
      expect(")");
    }
  } else {
    member();
  }
  PropertyPath forward_set{PathNegatedSet{std::move(forward)}};
  if (backward.empty()) return forward_set;
  PropertyPath backward_set{PathInverse{PropertyPath{PathNegatedSet{std::move(backward)}}}};
  if (std::get<PathNegatedSet>(forward_set.value).iris.empty()) return backward_set;
  return PropertyPath{PathAlternative{std::move(forward_set), std::move(backward_set)}};
}

}  // namespace query
