/*
 * Reads N-Triples or N-Quads in one pass: each statement is parsed into term views, its line end
 * and graph name checked, and then passed to the sink before the next is read. Each term position
 * has its own scratch buffer for the lexer, so the five texts of one statement never share
 * storage. Absolute IRIs are validated by parse_iri, with a small cache of recently valid IRIs to
 * skip repeated checks. The first failure stops the loop, and parse() returns the error the lexer
 * recorded.
 */
#include "rdf/ntriples_reader.hpp"

#include <array>
#include <string>

#include "rdf/iri.hpp"
#include "rdf/term_lexer.hpp"

namespace rdf {

namespace {

// The IRIs most recently found valid. Documents repeat a few IRIs (predicates, classes, the
// subject of consecutive lines) on nearly every line, and a comparison costs less than a check.
class RecentIris {
 public:
  // An empty slot holds the empty text, which must never pass for a checked IRI.
  bool contains(std::string_view iri) const {
    return !iri.empty() && entries_[slot_of(iri)] == iri;
  }
  // A later IRI that hashes to the same slot replaces the earlier one; a miss only costs a full
  // check again.
  void add(std::string_view iri) { entries_[slot_of(iri)].assign(iri); }

 private:
  static std::size_t slot_of(std::string_view iri) {
    std::size_t n = iri.size();
    if (n == 0) return 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(iri[i]); };
    // Hashes the length and three bytes instead of the whole text; for "ab": (2*31 + 98*7 + 98*3 +
    // 97) % 256 = 1139 % 256 = 115.
    return (n * 31 + at(n - 1) * 7 + at(n / 2) * 3 + (n >= 2 ? at(n - 2) : 0)) % kEntries;
  }
  static constexpr std::size_t kEntries = 256;
  std::array<std::string, kEntries> entries_;
};

// Indices into scratch_, one buffer per term position; kSlots is their count.
enum Slot { kSubject, kPredicate, kObject, kGraph, kDatatype, kSlots };

class NTriplesParser {
 public:
  NTriplesParser(std::string_view text, bool quads, const ReaderOptions& options, QuadSink& sink)
      : lex_(text), quads_(quads), options_(options), sink_(sink) {}

  std::expected<void, ParseError> parse() {
    // Stops at the end of the text or at the first statement that fails; the failure is held by
    // the lexer, checked below.
    while (lex_.skip_whitespace() && !lex_.at_end()) {
      if (!statement()) break;
    }
    if (lex_.failed()) return std::unexpected(lex_.take_error());
    return {};
  }

 private:
  void skip_spaces() {
    while (lex_.peek() == ' ' || lex_.peek() == '\t') lex_.advance();
  }

  bool statement() {
    QuadView quad;
    if (!subject_or_graph(kSubject, "a subject", quad.subject)) return false;
    skip_spaces();
    if (lex_.peek() != '<') return lex_.fail_expected("a predicate IRI");
    if (!iri(kPredicate, quad.predicate)) return false;
    skip_spaces();
    if (!object(quad.object)) return false;
    skip_spaces();
    // A fourth term is tried only when it starts like an IRI or a blank node; anything else falls
    // through to the '.' check.
    if (quads_ && (lex_.peek() == '<' || lex_.peek() == '_')) {
      TermView graph;
      if (!subject_or_graph(kGraph, "a graph name", graph)) return false;
      quad.graph = graph;
      skip_spaces();
    }
    if (lex_.peek() != '.') return lex_.fail_expected("'.'");
    lex_.advance();
    skip_spaces();
    // A comment may follow the '.', and a comment that cannot be read aborts the statement.
    if (lex_.peek() == '#' && !lex_.skip_comment()) return false;
    // After the '.' only a line break or the end of text may follow, so two statements on one line
    // are refused.
    if (!lex_.at_end() && lex_.peek() != '\n' && lex_.peek() != '\r') {
      return lex_.fail_expected("the end of the line");
    }
    // Checked only after the whole line has parsed, so a syntax error on the line is reported
    // first; this message carries no location.
    if (quad.graph && !options_.keep_named_graphs) {
      return lex_.fail_unlocated("Named graphs are not allowed");
    }
    sink_.on_quad(quad);
    return true;
  }

  bool subject_or_graph(Slot slot, std::string_view what, TermView& out) {
    if (lex_.peek() == '<') return iri(slot, out);
    if (lex_.looking_at("_:")) return blank(out);
    return lex_.fail_expected(what);
  }

  bool object(TermView& out) {
    if (lex_.peek() == '<') return iri(kObject, out);
    if (lex_.looking_at("_:")) return blank(out);
    if (lex_.peek() == '"') return literal(out);
    return lex_.fail_expected("an object");
  }

  bool blank(TermView& out) {
    std::string_view label;
    if (!lex_.read_blank_label(label)) return false;
    out = TermView::blank(label);
    return true;
  }

  bool iri_text(Slot slot, std::string_view& out) {
    std::size_t start = lex_.pos();
    if (!lex_.read_iriref(scratch_[slot], out)) return false;
    // A cached IRI skips parse_iri; on a miss the error spans from the '<' to where the lexer
    // stopped.
    if (checked_.contains(out)) return true;
    if (auto checked = parse_iri(out); !checked) {
      return lex_.fail(start, lex_.pos(),
                       "invalid IRI <" + std::string(out) + ">: " + checked.error());
    }
    checked_.add(out);
    return true;
  }

  bool iri(Slot slot, TermView& out) {
    std::string_view text;
    if (!iri_text(slot, text)) return false;
    out = TermView::iri(text);
    return true;
  }

  bool literal(TermView& out) {
    std::string_view lexical;
    if (!lex_.read_string(false, scratch_[kObject], lexical)) return false;
    skip_spaces();
    if (lex_.peek() == '@') {
      std::string_view language;
      if (!lex_.read_langtag(language)) return false;
      out = TermView::tagged(lexical, language);
      return true;
    }
    if (lex_.looking_at("^^")) {
      lex_.advance(2);
      skip_spaces();
      if (lex_.peek() != '<') return lex_.fail_expected("a datatype IRI");
      std::string_view datatype;
      if (!iri_text(kDatatype, datatype)) return false;
      // An explicit xsd:string datatype gives the same term as a plain literal.
      out =
          datatype == kXsdString ? TermView::literal(lexical) : TermView::typed(lexical, datatype);
      return true;
    }
    out = TermView::literal(lexical);
    return true;
  }

  TermLexer lex_;
  bool quads_;
  const ReaderOptions& options_;
  QuadSink& sink_;
  std::array<std::string, kSlots> scratch_;
  RecentIris checked_;
};

}  // namespace

std::expected<void, ParseError> read_ntriples(std::string_view text, bool quads,
                                              const ReaderOptions& options, QuadSink& sink) {
  return NTriplesParser(text, quads, options, sink).parse();
}

}  // namespace rdf
