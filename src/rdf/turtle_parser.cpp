/*
 * Parses Turtle, TriG or N3, as the dialect selects, by recursive descent over a TermLexer, and
 * passes each triple or quad to the QuadSink as soon as it is complete. Nested property lists and
 * collections use levels_: one Level per depth holds the subject, predicate and object slots in
 * use there, so the slots are reused from statement to statement. Every method reports failure by
 * returning false. parse() then turns the error recorded in the lexer into the expected's error,
 * or on success returns the declared prefixes in first-declaration order. Directives update
 * namespaces_ and base_, so each statement is resolved against the declarations that come before
 * it.
 */
#include "rdf/turtle_parser.hpp"

#include "rdf/vocabulary.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace rdf {

namespace {

using vocab::kRdfFirst;
using vocab::kRdfNil;
using vocab::kRdfRest;
using vocab::kRdfType;
using vocab::kXsdBoolean;
using vocab::kXsdDecimal;
using vocab::kXsdDouble;
using vocab::kXsdInteger;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII-only lowering, used for case-insensitive keywords such as PREFIX, BASE and GRAPH.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The number of hexadecimal digits in a generated label prefix after its 'n'.
constexpr std::size_t kPrefixDigits = 16;

// Only lowercase digits count, because only those can equal what "%016llx" writes.
bool is_lower_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f');
}

// A label prefix for anonymous nodes that occurs nowhere in the document, so no label the
// document writes can equal a generated one. It follows from the text alone, so the same document
// gives the same labels in every read: the first "n" and 16 hexadecimal digits, counting up from
// zero, that the text does not hold. One pass collects the ones it holds, so a document that
// spells out many of them costs only its own length.
std::string fresh_label_prefix(std::string_view text) {
  std::vector<std::uint64_t> taken;
  // Each 'n' followed by 16 lowercase hex digits marks the value of those digits as taken; every
  // other 'n' is skipped.
  for (std::size_t at = text.find('n'); at != std::string_view::npos; at = text.find('n', at + 1)) {
    // When fewer than 16 bytes follow this 'n', no full prefix fits after it or after any later
    // 'n', so the scan stops.
    if (text.size() - at <= kPrefixDigits) break;
    const std::string_view digits = text.substr(at + 1, kPrefixDigits);
    if (!std::all_of(digits.begin(), digits.end(), is_lower_hex)) continue;
    std::uint64_t value = 0;
    for (char c : digits)
      value = value * 16 + static_cast<std::uint64_t>(is_digit(c) ? c - '0' : c - 'a' + 10);
    taken.push_back(value);
  }
  // After sorting, free climbs while the values run on from zero; duplicates are passed over. For
  // example, {0, 1, 1, 3} gives free = 2.
  std::sort(taken.begin(), taken.end());
  std::uint64_t free = 0;
  for (std::uint64_t value : taken) {
    if (value > free) break;
    if (value == free) ++free;
  }
  char buf[24];
  // buf holds 'n', 16 digits, '_' and the terminator; fresh_blank appends a counter to this
  // prefix.
  std::snprintf(buf, sizeof buf, "n%016llx_", static_cast<unsigned long long>(free));
  return buf;
}

}  // namespace

TurtleParser::TurtleParser(std::string_view text, TurtleDialect dialect,
                           const ReaderOptions& options, QuadSink& sink)
    : lex_(text), dialect_(dialect), options_(options), sink_(sink) {
  // A base from the options applies from the first statement; @base or BASE in the text replaces
  // it later.
  if (options.base) base_.set_base(*options.base);
  fresh_prefix_ = fresh_label_prefix(text);
}

std::expected<Prefixes, ParseError> TurtleParser::parse() {
  // A false from statement stops the loop; the lexer's recorded error then decides which result is
  // returned.
  while (skip_ws() && !lex_.at_end()) {
    if (!statement()) break;
  }
  if (lex_.failed()) return std::unexpected(lex_.take_error());
  return std::move(prefixes_);
}

bool TurtleParser::skip_ws() {
  return lex_.skip_whitespace();
}

// Accepts ':' for the empty prefix and any name character, digits and '-' included;
// scan_prefix_name then rejects starts that are not base characters.
bool TurtleParser::at_name_start() const {
  auto cp = lex_.code_point();
  return cp && (is_pn_chars(cp->code_point) || cp->code_point == ':');
}

// Matches word at the cursor without moving it, then checks what follows so that the start of a
// longer name is not taken as the keyword: neither "abc" nor "a:b" is the keyword "a".
bool TurtleParser::keyword_ahead(std::string_view word, bool case_insensitive) const {
  std::string_view rest = lex_.text().substr(lex_.pos());
  if (rest.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = rest[i];
    if (case_insensitive ? lower(c) != lower(word[i]) : c != word[i]) return false;
  }
  // A copy of the lexer looks ahead, so the real cursor stays put.
  TermLexer after = lex_;
  after.advance(word.size());
  if (word.front() == '@') {
    // Directives end where a language tag would.
    char next = after.peek();
    // For example, "@prefixes" or "@base-x" is not a directive.
    return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || is_digit(next) ||
             next == '-');
  }
  // "true." ends a statement, while "true.x:y" is a prefixed name.
  bool dots = false;
  while (after.peek() == '.') {
    after.advance();
    dots = true;
  }
  auto cp = after.code_point();
  if (!cp) return true;
  // After dots, a name character means the word continues as a name. Without dots, ':' does too,
  // as in "true:x". So "true." is the keyword, while "true.x:y" is not.
  return dots ? !is_pn_chars(cp->code_point)
              : !(is_pn_chars(cp->code_point) || cp->code_point == ':');
}

bool TurtleParser::expect(char c, std::string_view what) {
  if (lex_.peek() != c) return lex_.fail_expected(what);
  lex_.advance();
  return true;
}

// Before descending, refuses depths beyond kMaxDepth and stops when the thread's stack is nearly
// used up. It then creates Level records up to depth, so levels_[depth] exists.
bool TurtleParser::enter(int depth) {
  if (depth > kMaxDepth) {
    return lex_.fail_here("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  if (stack_.exhausted()) return lex_.fail_here("nesting too deep for the thread's stack");
  while (static_cast<int>(levels_.size()) <= depth) levels_.emplace_back();
  return true;
}

// ---- Statements ----

bool TurtleParser::directive(bool& handled) {
  // handled stays true on every path that consumed or rejected a directive; only the final
  // fall-through clears it.
  handled = true;
  if (lex_.peek() == '@') {
    if (keyword_ahead("@prefix", false)) return prefix_directive(false);
    if (keyword_ahead("@base", false)) return base_directive(false);
    // In N3, any other '@' keyword goes to n3_refuse_directive instead of the generic error.
    if (dialect_ == TurtleDialect::N3) return n3_refuse_directive();
    return lex_.fail_expected("a directive or a triple");
  }
  // The SPARQL forms match in any case and take no closing '.'.
  if (keyword_ahead("PREFIX", true)) return prefix_directive(true);
  if (keyword_ahead("BASE", true)) return base_directive(true);
  handled = false;
  return true;
}

bool TurtleParser::statement() {
  bool handled = false;
  if (!directive(handled)) return false;
  if (handled) return true;
  if (dialect_ == TurtleDialect::TriG) {
    if (keyword_ahead("GRAPH", true)) {
      lex_.advance(5);
      if (!skip_ws() || !enter(0)) return false;
      TermSlot& label = levels_[0].subject;
      // Only "[]" may name a graph; a '[' with properties, or a collection, is reported as a
      // missing graph name before subject_term is tried.
      if (lex_.peek() == '[' && anonymous_ahead()) {
        if (!blank_node_property_list(0, label)) return false;
      } else if (lex_.peek() == '[' || lex_.peek() == '(' || !subject_term(0, label)) {
        return lex_.fail_expected("a graph name");
      }
      // The label stays in levels_[0].subject, and graph_block copies it before the statements
      // inside reuse that slot.
      return skip_ws() && graph_block(&label);
    }
    if (lex_.peek() == '{') return graph_block(nullptr);
  }
  bool was_graph = false;
  if (!triples_statement(0, was_graph)) return false;
  // A graph block ends with its '}' and takes no '.'; every other top-level statement must end
  // with '.'.
  return was_graph || (skip_ws() && expect('.', "'.'"));
}

bool TurtleParser::prefix_directive(bool sparql_form) {
  lex_.advance(sparql_form ? 6 : 7);
  if (!skip_ws()) return false;
  std::size_t start = lex_.pos();
  if (!scan_prefix_name("a prefix name")) return false;
  // The prefix excludes the ':', which expect consumes next.
  std::string prefix(lex_.text().substr(start, lex_.pos() - start));
  if (!expect(':', "':'") || !skip_ws()) return false;
  if (lex_.peek() != '<') return lex_.fail_expected("a namespace IRI");
  TermSlot ns;
  if (!iriref(ns)) return false;
  // prefix_order_ maps each prefix to its index in prefixes_, so a redeclared prefix keeps its
  // first place and takes the new IRI. "@prefix a: <x> . @prefix b: <y> . @prefix a: <z> ."
  // returns a then b, with a bound to z.
  auto [it, inserted] = prefix_order_.try_emplace(prefix, prefixes_.size());
  if (inserted) {
    prefixes_.emplace_back(prefix, ns.value);
  } else {
    prefixes_[it->second].second = ns.value;
  }
  // namespaces_ is what prefixed_name resolves against; prefixes_ is only what parse() returns.
  namespaces_[prefix] = make_namespace(std::move(ns.value));
  if (sparql_form) return true;
  return skip_ws() && expect('.', "'.'");
}

bool TurtleParser::base_directive(bool sparql_form) {
  lex_.advance(sparql_form ? 4 : 5);
  if (!skip_ws()) return false;
  if (lex_.peek() != '<') return lex_.fail_expected("a base IRI");
  // Resolved in place: a chain of relative bases must not copy the growing base at each link.
  std::size_t start = lex_.pos();
  std::string_view raw;
  if (!lex_.read_iriref(iri_scratch_, raw)) return false;
  // The new base is resolved against the current one, so a relative @base builds on the previous
  // base.
  if (auto rebased = base_.rebase(raw); !rebased) return invalid_iri(start, raw, rebased.error());
  if (sparql_form) return true;
  return skip_ws() && expect('.', "'.'");
}

// Looks past '[' and any whitespace for ']', then puts the cursor back either way.
bool TurtleParser::anonymous_ahead() {
  std::size_t saved = lex_.pos();
  lex_.advance();
  bool anonymous = skip_ws() && lex_.peek() == ']';
  lex_.set_pos(saved);
  return anonymous;
}

bool TurtleParser::triples_statement(int depth, bool& was_graph) {
  was_graph = false;
  if (!enter(depth)) return false;
  Level& level = levels_[depth];
  // Levels are reused, so an inverse flag from the previous statement at this depth is cleared.
  level.inverse = false;
  // A graph label may appear only in TriG, and only outside any graph block.
  bool graph_label_allowed = dialect_ == TurtleDialect::TriG && !in_graph_;
  char first = lex_.peek();
  if (first == '[') {
    bool anonymous = anonymous_ahead();
    if (!blank_node_property_list(depth, level.subject) || !skip_ws()) return false;
    // Only "[]" followed by '{' names a graph; "[ :p :o ] {" goes on to predicate_object_list.
    if (graph_label_allowed && anonymous && lex_.peek() == '{') {
      was_graph = true;
      return graph_block(&level.subject);
    }
    // A property list may stand alone as a statement; "[]" alone may not.
    char next = lex_.peek();
    // For example, "[ :p :o ] ." has emitted its one triple and needs no predicate list after it.
    if (!anonymous && (next == '.' || next == '}' || lex_.at_end())) return true;
    return predicate_object_list(depth, level);
  }
  if (!subject_term(depth, level.subject) || !skip_ws()) return false;
  // A collection written as the subject cannot label a graph.
  if (graph_label_allowed && first != '(' && lex_.peek() == '{') {
    was_graph = true;
    return graph_block(&level.subject);
  }
  // N3 lets a subject stand alone.
  char next = lex_.peek();
  if (dialect_ == TurtleDialect::N3 && (next == '.' || next == '}' || lex_.at_end())) return true;
  return predicate_object_list(depth, level);
}

bool TurtleParser::graph_block(const TermSlot* label) {
  if (!expect('{', "'{'")) return false;
  if (label) {
    // The label is copied into graph_ because the statements inside the block reuse levels_[0],
    // the slot it came from.
    graph_.emplace().assign(*label);
  } else {
    graph_.reset();
  }
  in_graph_ = true;
  bool ok = triples_block_until(0, '}');
  in_graph_ = false;
  // graph_ is cleared whether or not the block parsed, so no later quad can inherit the name.
  graph_.reset();
  return ok && expect('}', "'}'");
}

bool TurtleParser::triples_block_until(int depth, char close) {
  while (true) {
    if (!skip_ws()) return false;
    if (lex_.peek() == close) return true;
    // N3 formulae may declare prefixes; TriG graph blocks may not.
    bool handled = false;
    // Outside N3, handled stays false and every item is parsed as a triples statement.
    if (dialect_ == TurtleDialect::N3 && !directive(handled)) return false;
    if (handled) continue;
    bool was_graph = false;
    if (!triples_statement(depth, was_graph) || !skip_ws()) return false;
    if (lex_.peek() == '.') {
      lex_.advance();
      continue;
    }
    if (lex_.peek() == close) return true;
    // The last statement before the close may omit its '.'.
    return lex_.fail_expected(std::string("'.' or '") + close + "'");
  }
}

// ---- Triples ----

bool TurtleParser::predicate_object_list(int depth, Level& level) {
  // For example, ":s :p :o ; :q :r , :t" emits three triples. Repeated ';' are skipped, and a ';'
  // with no verb after it ends the list, so ":s :p :o ;." is valid.
  bool found = false;
  if (!verb(depth, level, found)) return false;
  if (!found) return lex_.fail_expected("a predicate");
  if (!skip_ws() || !object_list(depth, level)) return false;
  while (true) {
    if (!skip_ws()) return false;
    if (lex_.peek() != ';') return true;
    while (lex_.peek() == ';') {
      lex_.advance();
      if (!skip_ws()) return false;
    }
    if (!verb(depth, level, found)) return false;
    // With no verb after ';', the list has simply ended.
    if (!found) return true;
    if (!skip_ws() || !object_list(depth, level)) return false;
  }
}

bool TurtleParser::verb(int depth, Level& level, bool& found) {
  found = true;
  level.inverse = false;
  if (dialect_ == TurtleDialect::N3) return n3_verb(depth, level, found);
  char c = lex_.peek();
  // 'a' standing alone is rdf:type, but "a:b" and "abc" are names.
  if (c == 'a' && keyword_ahead("a", false)) {
    lex_.advance();
    level.predicate.set(TermKind::Iri, kRdfType);
    return true;
  }
  if (c == '<' || c == ':' || at_name_start()) return iri_term(level.predicate);
  found = false;
  return true;
}

bool TurtleParser::object_list(int depth, Level& level) {
  while (true) {
    // Each object is emitted at once with the level's current subject and predicate.
    if (!object_term(depth, level.object) || !emit_statement(level)) return false;
    if (!skip_ws()) return false;
    if (lex_.peek() != ',') return true;
    lex_.advance();
    if (!skip_ws()) return false;
  }
}

bool TurtleParser::emit_statement(const Level& level) {
  // With level.inverse set, the object slot is emitted as the subject and the subject slot as the
  // object.
  if (level.inverse) return emit(level.object, level.predicate, level.subject.view());
  return emit(level.subject, level.predicate, level.object.view());
}

bool TurtleParser::emit(const TermSlot& subject, const TermSlot& predicate, TermView object) {
  if (subject.kind == TermKind::Literal) {
    return lex_.fail_here("a literal cannot be the subject of an RDF triple");
  }
  if (predicate.kind != TermKind::Iri) {
    return lex_.fail_here("the predicate of an RDF triple must be an IRI");
  }
  QuadView quad{subject.view(), predicate.view(), object, std::nullopt};
  if (graph_) {
    // Named graphs are refused with an unlocated error when the options do not keep them.
    if (!options_.keep_named_graphs) return lex_.fail_unlocated("Named graphs are not allowed");
    quad.graph = graph_->view();
  }
  // The views passed to on_quad point into slots that the next statement reuses, so a sink that
  // keeps a term must copy it.
  sink_.on_quad(quad);
  return true;
}

// ---- Terms ----

bool TurtleParser::subject_term(int depth, TermSlot& out) {
  if (dialect_ == TurtleDialect::N3) return n3_expression(depth, out);
  return turtle_subject_item(depth, out);
}

bool TurtleParser::turtle_subject_item(int depth, TermSlot& out) {
  char c = lex_.peek();
  if (c == '<') return iriref(out);
  // A '_' not followed by ':' falls through to the prefixed-name case below.
  if (c == '_' && lex_.peek(1) == ':') {
    std::string_view label;
    if (!lex_.read_blank_label(label)) return false;
    out.set(TermKind::BlankNode, label);
    return true;
  }
  if (c == '(') return collection(depth, out);
  if (c == ':' || at_name_start()) return prefixed_name(out);
  return lex_.fail_expected("a subject");
}

bool TurtleParser::object_term(int depth, TermSlot& out) {
  if (dialect_ == TurtleDialect::N3) return n3_expression(depth, out);
  return path_item(depth, out);
}

bool TurtleParser::path_item(int depth, TermSlot& out) {
  char c = lex_.peek();
  if (dialect_ == TurtleDialect::N3) {
    if (c == '{') return n3_formula(depth, out);
    if (c == '?') return lex_.fail_here("N3 variables cannot be represented in an RDF dataset");
  }
  switch (c) {
    case '<':
    case '(':
      return turtle_subject_item(depth, out);
    case '_':
      if (lex_.peek(1) == ':') return turtle_subject_item(depth, out);
      break;
    case '[':
      return blank_node_property_list(depth, out);
    case '"':
    case '\'':
      return literal(out);
    case '+':
    case '-':
      return numeric_literal(out);
    case '.':
      // ".5" is a decimal; a '.' not followed by a digit is not an object.
      if (is_digit(lex_.peek(1))) return numeric_literal(out);
      break;
    default:
      if (is_digit(c)) return numeric_literal(out);
  }
  for (std::string_view word : {"true", "false"}) {
    // "true" and "false" become xsd:boolean literals only as whole keywords; "true:x" falls
    // through to prefixed names.
    if (keyword_ahead(word, false)) {
      lex_.advance(word.size());
      out.set(TermKind::Literal, word);
      out.datatype.assign(kXsdBoolean);
      return true;
    }
  }
  if (c == ':' || at_name_start()) return prefixed_name(out);
  return lex_.fail_expected("an object");
}

// The node's subject lives in levels_[depth+1], so the inner triples use it while the outer
// level's slots stay intact; out receives a copy.
bool TurtleParser::blank_node_property_list(int depth, TermSlot& out) {
  if (!enter(depth + 1)) return false;
  lex_.advance();
  if (!skip_ws()) return false;
  Level& inner = levels_[depth + 1];
  inner.inverse = false;
  // In N3, a leading "id" names the node through n3_property_list_name; otherwise it gets a fresh
  // label.
  bool named = dialect_ == TurtleDialect::N3 && keyword_ahead("id", false);
  if (named) {
    if (!n3_property_list_name(inner.subject)) return false;
  } else {
    fresh_blank(inner.subject);
  }
  // "[]" emits nothing, while a named node must be followed by a predicate list.
  if ((named || lex_.peek() != ']') && !predicate_object_list(depth + 1, inner)) return false;
  if (!skip_ws() || !expect(']', "']'")) return false;
  out.assign(inner.subject);
  return true;
}

// "( :a :b )" emits c0 rdf:first :a, c0 rdf:rest c1, c1 rdf:first :b and c1 rdf:rest rdf:nil,
// where c0 and c1 are fresh labels. Its value is c0; "()" is rdf:nil and emits no triples.
bool TurtleParser::collection(int depth, TermSlot& out) {
  if (!enter(depth + 1)) return false;
  lex_.advance();
  if (!skip_ws()) return false;
  if (lex_.peek() == ')') {
    lex_.advance();
    out.set(TermKind::Iri, kRdfNil);
    return true;
  }
  Level& cell = levels_[depth + 1];
  cell.inverse = false;
  fresh_blank(cell.subject);
  // out takes the head now, because cell.subject moves along the list as the cells are read.
  out.assign(cell.subject);
  cell.predicate.set(TermKind::Iri, kRdfFirst);
  while (true) {
    // Elements are parsed at depth+1, so nested collections or property lists inside an element
    // use deeper levels and leave cell intact.
    if (!object_term(depth + 1, cell.object)) return false;
    if (!emit(cell.subject, cell.predicate, cell.object.view())) return false;
    if (!skip_ws()) return false;
    cell.predicate.set(TermKind::Iri, kRdfRest);
    if (lex_.peek() == ')') {
      lex_.advance();
      return emit(cell.subject, cell.predicate, TermView::iri(kRdfNil));
    }
    // Without this check, a missing ')' would be reported as a missing object.
    if (lex_.at_end()) return lex_.fail_expected("')'");
    // The next cell's label is made in the object slot, emitted as the rdf:rest value, and then
    // becomes the subject.
    fresh_blank(cell.object);
    if (!emit(cell.subject, cell.predicate, cell.object.view())) return false;
    cell.subject.assign(cell.object);
    cell.predicate.set(TermKind::Iri, kRdfFirst);
  }
}

bool TurtleParser::iri_term(TermSlot& out) {
  if (lex_.peek() == '<') return iriref(out);
  return prefixed_name(out);
}

bool TurtleParser::iriref(TermSlot& out) {
  std::size_t start = lex_.pos();
  std::string_view raw;
  if (!lex_.read_iriref(iri_scratch_, raw)) return false;
  // raw is resolved against the current base; resolve_scratch_ is reused for each IRI.
  auto resolved = base_.resolve(raw, resolve_scratch_);
  if (!resolved) return invalid_iri(start, raw, resolved.error());
  out.set(TermKind::Iri, *resolved);
  return true;
}

bool TurtleParser::invalid_iri(std::size_t start, std::string_view raw, const std::string& why) {
  // The error span runs from '<' to the cursor after the IRI.
  return lex_.fail(start, lex_.pos(), "invalid IRI <" + std::string(raw) + ">: " + why);
}

// Leaves the cursor on the ':' without consuming it, and an empty prefix is allowed. As with blank
// labels, trailing dots are handed back.
bool TurtleParser::scan_prefix_name(std::string_view what) {
  if (lex_.peek() == ':') return true;
  auto first = lex_.code_point();
  if (!first || !is_pn_chars_base(first->code_point)) return lex_.fail_expected(what);
  lex_.advance(first->length);
  std::size_t end = lex_.pos();  // a prefix may not end with '.'
  while (auto cp = lex_.code_point()) {
    if (!is_pn_chars(cp->code_point) && cp->code_point != '.') break;
    lex_.advance(cp->length);
    if (cp->code_point != '.') end = lex_.pos();
  }
  lex_.set_pos(end);
  return true;
}

bool TurtleParser::prefixed_name(TermSlot& out) {
  std::size_t start = lex_.pos();
  if (!scan_prefix_name("a name")) return false;
  if (lex_.peek() != ':') return lex_.fail_expected("':' of a prefixed name");
  std::string_view prefix = lex_.text().substr(start, lex_.pos() - start);
  auto ns = namespaces_.find(absl::string_view(prefix.data(), prefix.size()));
  if (ns == namespaces_.end() && prefix.empty() && dialect_ == TurtleDialect::N3) {
    // N3 gives the empty prefix the document's own namespace, <#>, unless it is declared.
    auto local = base_.resolve("#", resolve_scratch_);
    // This happens only if "#" resolves against the base; otherwise it falls through to the
    // undefined-prefix error.
    if (local) ns = namespaces_.emplace("", make_namespace(std::string(*local))).first;
  }
  if (ns == namespaces_.end()) {
    // The span includes the ':' after the prefix.
    return lex_.fail(start, lex_.pos() + 1, "undefined prefix '" + std::string(prefix) + "'");
  }
  lex_.advance();
  // out.value starts as the namespace IRI, and local_name appends to it.
  out.set(TermKind::Iri, ns->second.iri);
  bool plain = true;
  if (!local_name(out.value, plain)) return false;
  // Plain ASCII name characters are valid wherever a closed namespace ends (path, query or
  // fragment); anything else is checked as the whole IRI it makes.
  if (plain && !ns->second.open_authority) return true;
  // Non-plain names, and any name after an open namespace, are checked as the complete IRI.
  auto checked = parse_iri(out.value);
  if (checked) return true;
  return lex_.fail(start, lex_.pos(), "invalid IRI <" + out.value + ">: " + checked.error());
}

TurtleParser::Namespace TurtleParser::make_namespace(std::string iri) {
  auto parts = parse_iri(iri);
  bool open = !parts || (parts->has_authority && parts->path.empty() && !parts->has_query &&
                         !parts->has_fragment);
  return {std::move(iri), open};
}

// Sets plain to false when the name holds an escape or a character outside ASCII.
bool TurtleParser::local_name(std::string& out, bool& plain) {
  bool first_char = true;
  while (true) {
    char c = lex_.peek();
    if (c == '%') {
      // A '%' must be followed by two hex digits; the three bytes are kept encoded.
      if (!is_hex(lex_.peek(1)) || !is_hex(lex_.peek(2))) {
        return lex_.fail(lex_.pos(), lex_.pos() + 3, "invalid percent encoding in a local name");
      }
      out.append(lex_.text().substr(lex_.pos(), 3));
      lex_.advance(3);
    } else if (c == '\\') {
      char escaped = lex_.peek(1);
      if (escaped == '\0' || std::strchr("_~.-!$&'()*+,;=/?#@%", escaped) == nullptr) {
        return lex_.fail(lex_.pos(), lex_.pos() + 2, "invalid escape in a local name");
      }
      // The escaped character is stored without its backslash.
      out += escaped;
      plain = false;
      lex_.advance(2);
    } else if (c == '.' && !first_char) {
      // A '.' may not end a local name, so a run of dots counts only when a name follows.
      std::size_t dots = 1;
      while (lex_.peek(dots) == '.') ++dots;
      TermLexer after = lex_;
      after.advance(dots);
      auto cp = after.code_point();
      char next = after.peek();
      // "ex:a..b" reads as "a..b", while in "ex:a. " the name stops before the dot.
      if (!(next == '%' || next == '\\' || next == ':' || (cp && is_pn_chars(cp->code_point)))) {
        return true;
      }
      out.append(dots, '.');
      lex_.advance(dots);
    } else {
      auto cp = lex_.code_point();
      if (!cp) return true;
      char32_t v = cp->code_point;
      // The first character may also be a digit or ':'; later ones add '-', U+00B7 and the
      // combining ranges through is_pn_chars.
      bool allowed = first_char ? (is_pn_chars_u(v) || v == ':' || (v >= '0' && v <= '9'))
                                : (is_pn_chars(v) || v == ':');
      if (!allowed) return true;
      // Any multibyte character clears plain.
      plain = plain && cp->length == 1;
      out.append(lex_.text().substr(lex_.pos(), cp->length));
      lex_.advance(cp->length);
    }
    first_char = false;
  }
}

bool TurtleParser::literal(TermSlot& out) {
  std::string_view lexical;
  if (!lex_.read_string(true, string_scratch_, lexical)) return false;
  out.set(TermKind::Literal, lexical);
  if (!skip_ws()) return false;
  if (lex_.peek() == '@') {
    std::string_view language;
    if (!lex_.read_langtag(language)) return false;
    out.language.assign(language);
    return true;
  }
  if (lex_.peek() == '^' && lex_.peek(1) == '^') {
    lex_.advance(2);
    if (!skip_ws()) return false;
    if (lex_.peek() != '<' && lex_.peek() != ':' && !at_name_start()) {
      return lex_.fail_expected("a datatype IRI");
    }
    if (!iri_term(datatype_)) return false;
    // A datatype equal to kXsdString is dropped, so "x"^^xsd:string and "x" give the same literal.
    if (datatype_.value != kXsdString) out.datatype.assign(datatype_.value);
  }
  return true;
}

// Traces: "12" is an integer, "1.5" a decimal, "1.e3" and ".5e2" doubles. "1." before a space is
// the integer "1", leaving the '.' to end the statement, and "1e" is the integer "1", leaving the
// 'e'.
bool TurtleParser::numeric_literal(TermSlot& out) {
  std::size_t start = lex_.pos();
  if (lex_.peek() == '+' || lex_.peek() == '-') lex_.advance();
  auto digits = [&] {
    std::size_t n = 0;
    while (is_digit(lex_.peek())) {
      lex_.advance();
      ++n;
    }
    return n;
  };
  auto exponent_ahead = [&](std::size_t at) {
    char e = lex_.peek(at);
    if (e != 'e' && e != 'E') return false;
    char next = lex_.peek(at + 1);
    return is_digit(next) || ((next == '+' || next == '-') && is_digit(lex_.peek(at + 2)));
  };
  std::size_t whole = digits();
  std::string_view datatype = kXsdInteger;
  if (lex_.peek() == '.' && is_digit(lex_.peek(1))) {
    lex_.advance();
    digits();
    datatype = kXsdDecimal;
  } else if (lex_.peek() == '.' && whole > 0 && exponent_ahead(1)) {
    lex_.advance();
  } else if (whole == 0) {
    // A sign or '.' with no digit after it is not a number.
    return lex_.fail_expected("a number");
  }
  if (exponent_ahead(0)) {
    lex_.advance(lex_.peek(1) == '+' || lex_.peek(1) == '-' ? 2 : 1);
    digits();
    datatype = kXsdDouble;
  }
  // The lexical form is the text as written, sign included.
  out.set(TermKind::Literal, lex_.text().substr(start, lex_.pos() - start));
  out.datatype.assign(datatype);
  return true;
}

// Labels are the document-derived prefix plus a counter that runs for the whole parse, for example
// n0000000000000000_0, then n0000000000000000_1.
bool TurtleParser::fresh_blank(TermSlot& out) {
  out.set(TermKind::BlankNode, fresh_prefix_);
  out.value += std::to_string(fresh_counter_++);
  return true;
}

std::expected<Prefixes, ParseError> read_turtle(std::string_view text, TurtleDialect dialect,
                                                const ReaderOptions& options, QuadSink& sink) {
  // Each call builds its own parser, so the fresh-label counter and the prefixes start anew for
  // every document.
  return TurtleParser(text, dialect, options, sink).parse();
}

}  // namespace rdf
