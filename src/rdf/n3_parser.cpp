// The N3 additions to the Turtle-family parser. Formulae become graphs named by fresh blank nodes
// (the empty formula is the literal true), "=>", "<=" and "=" the log:implies, log:isImpliedBy
// and owl:sameAs predicates, "is ... of" and "<-" inverted predicates, and paths ("!", "^") fresh
// blank nodes. Quick variables, explicit quantifiers and @keywords have no RDF counterpart and
// are refused rather than dropped.
#include "rdf/turtle_parser.hpp"
#include "rdf/vocabulary.hpp"

namespace rdf {

namespace {

constexpr std::string_view kLogImplies = "http://www.w3.org/2000/10/swap/log#implies";
constexpr std::string_view kLogIsImpliedBy = "http://www.w3.org/2000/10/swap/log#isImpliedBy";
constexpr std::string_view kOwlSameAs = "http://www.w3.org/2002/07/owl#sameAs";

}  // namespace

// Reads one path item, then folds each '!' or '^' step into a fresh blank node: for a!b it emits a
// b _:x, for a^b it emits _:x b a. The level above depth holds the step's terms, so the subject is
// copied out before out is overwritten.
bool TurtleParser::n3_expression(int depth, TermSlot& out) {
  if (!path_item(depth, out)) return false;
  while (true) {
    bool forward = lex_.peek() == '!';
    // A '^' followed by another '^' is not taken as a backward step, so "^^" is left for the
    // caller.
    bool backward = lex_.peek() == '^' && lex_.peek(1) != '^';
    if (!forward && !backward) return true;
    lex_.advance();
    if (!enter(depth + 1)) return false;
    Level& step = levels_[depth + 1];
    step.subject.assign(out);
    if (!path_item(depth + 1, step.predicate)) return false;
    fresh_blank(step.object);
    bool emitted = forward ? emit(step.subject, step.predicate, step.object.view())
                           : emit(step.object, step.predicate, step.subject.view());
    if (!emitted) return false;
    // The blank node stands for the whole path so far, so a!b!c chains its second step from the
    // node made by the first.
    out.assign(step.object);
  }
}

// Skips the opening brace, then reads triples up to '}' into a graph named by a fresh blank node,
// which is also the term the formula yields.
bool TurtleParser::n3_formula(int depth, TermSlot& out) {
  if (!enter(depth + 1)) return false;
  lex_.advance();
  if (!skip_ws()) return false;
  if (lex_.peek() == '}') {
    lex_.advance();
    out.set(TermKind::Literal, "true");
    out.datatype.assign(vocab::kXsdBoolean);
    return true;
  }
  // The enclosing graph is saved and put back even when the block fails, so nested formulae each
  // write into their own graph and the outer statements resume in theirs.
  std::optional<TermSlot> outer = std::move(graph_);
  graph_.emplace();
  fresh_blank(*graph_);
  out.assign(*graph_);
  bool ok = triples_block_until(depth + 1, '}');
  graph_ = std::move(outer);
  return ok && expect('}', "'}'");
}

// "<=" and "<-" also begin IRI references such as <=x> or <-s>; they are verbs unless a
// complete IRI reference follows.
bool TurtleParser::n3_iriref_ahead() const {
  // Scans past the '<' for the first character an IRIREF cannot hold; only a '>' there makes it an
  // IRI reference. "<=x>" is an IRI, while "<= x" stops at the space and is the verb.
  std::string_view rest = lex_.text().substr(lex_.pos() + 1);
  std::size_t end = rest.find_first_of("<>\"{}|^` \t\r\n");
  return end != std::string_view::npos && rest[end] == '>';
}

bool TurtleParser::n3_verb(int depth, Level& level, bool& found) {
  char c = lex_.peek();
  // Consumes a verb of the given length and sets the constant predicate it stands for.
  auto fixed = [&](std::size_t length, std::string_view iri) {
    lex_.advance(length);
    level.predicate.set(TermKind::Iri, iri);
    return true;
  };
  if (c == 'a' && keyword_ahead("a", false)) return fixed(1, vocab::kRdfType);
  // "=>" is tested before the lone '=', which would otherwise take its first character as
  // owl:sameAs.
  if (lex_.looking_at("=>")) return fixed(2, kLogImplies);
  if (c == '=') return fixed(1, kOwlSameAs);
  if (lex_.looking_at("<=") && !n3_iriref_ahead()) return fixed(2, kLogIsImpliedBy);
  // The predicate after "<-" may itself be a path; inverse makes the caller swap subject and
  // object.
  if (lex_.looking_at("<-") && !n3_iriref_ahead()) {
    lex_.advance(2);
    level.inverse = true;
    return skip_ws() && n3_expression(depth, level.predicate);
  }
  if (keyword_ahead("has", false)) {
    lex_.advance(3);
    return skip_ws() && n3_expression(depth, level.predicate);
  }
  // "is p of" reads the predicate, then requires the word "of", and reverses the statement like
  // "<-".
  if (keyword_ahead("is", false)) {
    lex_.advance(2);
    if (!skip_ws() || !n3_expression(depth, level.predicate) || !skip_ws()) return false;
    if (!keyword_ahead("of", false)) return lex_.fail_expected("'of'");
    lex_.advance(2);
    level.inverse = true;
    return true;
  }
  // At the end of a statement or a bracketed term there is no verb: found is cleared and success
  // returned so the caller ends the property list.
  if (lex_.at_end() || c == '.' || c == ']' || c == '}' || c == ')') {
    found = false;
    return true;
  }
  return n3_expression(depth, level.predicate);
}

// Skips two characters, then requires an IRI, a prefixed name or a bare name; blank node labels
// and '[' are refused.
bool TurtleParser::n3_property_list_name(TermSlot& out) {
  lex_.advance(2);
  if (!skip_ws()) return false;
  if (lex_.peek() == '_' || lex_.peek() == '[' ||
      !(lex_.peek() == '<' || lex_.peek() == ':' || at_name_start())) {
    return lex_.fail_expected("an IRI after 'id'");
  }
  return iri_term(out) && skip_ws();
}

// Reached when no directive matched: the N3 quantifier and @keywords directives get their own
// message, anything else a generic one.
bool TurtleParser::n3_refuse_directive() {
  for (std::string_view quantifier : {"@forAll", "@forSome"}) {
    if (keyword_ahead(quantifier, false)) {
      return lex_.fail_here("N3 quantifiers cannot be represented in an RDF dataset");
    }
  }
  if (keyword_ahead("@keywords", false)) return lex_.fail_here("N3 @keywords is not supported");
  return lex_.fail_expected("a directive or a triple");
}

}  // namespace rdf
