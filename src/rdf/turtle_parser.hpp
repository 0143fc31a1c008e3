#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/hash_table.hpp"
#include "rdf/iri_resolver.hpp"
#include "rdf/reader.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/term_lexer.hpp"

namespace rdf {

enum class TurtleDialect { Turtle, TriG, N3 };

// A term the parser builds and keeps across several triples (a subject, a predicate, a list
// cell). Its strings keep their capacity, so reusing a slot costs no allocation.
struct TermSlot {
  TermKind kind = TermKind::Iri;
  std::string value;
  std::string datatype;
  std::string language;

  TermView view() const { return {kind, value, datatype, language}; }
  void set(TermKind k, std::string_view v) {
    kind = k;
    value.assign(v);
    datatype.clear();
    language.clear();
  }
  void assign(const TermSlot& other) {
    kind = other.kind;
    value.assign(other.value);
    datatype.assign(other.datatype);
    language.assign(other.language);
  }
};

// The recursive-descent parser of the Turtle family: Turtle, TriG (graph blocks) and the N3
// subset this system reads (formulae as graphs named by blank nodes, the N3 shorthands and
// paths). Nesting deeper than kMaxDepth, or deeper than the calling thread's stack allows, is an
// error, so hostile input cannot exhaust the stack.
class TurtleParser {
 public:
  static constexpr int kMaxDepth = 1000;

  TurtleParser(std::string_view text, TurtleDialect dialect, const ReaderOptions& options,
               QuadSink& sink);

  std::expected<Prefixes, ParseError> parse();

 private:
  // The terms one nesting level works with.
  struct Level {
    TermSlot subject;
    TermSlot predicate;
    TermSlot object;
    bool inverse = false;  // N3 "is ... of" and "<-": the predicate points back at the subject
  };

  // Whitespace and comments.
  bool skip_ws();
  bool keyword_ahead(std::string_view word, bool case_insensitive) const;
  bool expect(char c, std::string_view what);

  // Statements.
  bool statement();
  bool directive(bool& handled);
  bool prefix_directive(bool sparql_form);
  bool base_directive(bool sparql_form);
  bool triples_statement(int depth, bool& was_graph);
  bool anonymous_ahead();
  bool graph_block(const TermSlot* label);
  bool triples_block_until(int depth, char close);

  // Triples.
  bool predicate_object_list(int depth, Level& level);
  bool verb(int depth, Level& level, bool& found);
  bool object_list(int depth, Level& level);
  bool emit(const TermSlot& subject, const TermSlot& predicate, TermView object);
  bool emit_statement(const Level& level);

  // Terms.
  bool subject_term(int depth, TermSlot& out);
  bool turtle_subject_item(int depth, TermSlot& out);
  bool object_term(int depth, TermSlot& out);
  bool path_item(int depth, TermSlot& out);
  bool blank_node_property_list(int depth, TermSlot& out);
  bool collection(int depth, TermSlot& out);
  bool iri_term(TermSlot& out);
  bool iriref(TermSlot& out);
  // Fails at the IRI reference read from `start` on, saying why it is no IRI.
  bool invalid_iri(std::size_t start, std::string_view raw, const std::string& why);
  bool scan_prefix_name(std::string_view what);
  bool prefixed_name(TermSlot& out);
  bool local_name(std::string& out, bool& plain);
  bool literal(TermSlot& out);
  bool numeric_literal(TermSlot& out);
  bool fresh_blank(TermSlot& out);
  bool enter(int depth);
  bool at_name_start() const;

  // N3 additions.
  bool n3_expression(int depth, TermSlot& out);
  bool n3_formula(int depth, TermSlot& out);
  bool n3_verb(int depth, Level& level, bool& found);
  bool n3_property_list_name(TermSlot& out);
  bool n3_iriref_ahead() const;
  bool n3_refuse_directive();

  TermLexer lex_;
  StackGuard stack_;
  TurtleDialect dialect_;
  const ReaderOptions& options_;
  QuadSink& sink_;
  IriResolver base_;
  // A namespace whose authority no path has closed yet ("http://example:") takes a local name
  // into the authority, where most characters are invalid.
  struct Namespace {
    std::string iri;
    bool open_authority = false;
  };
  static Namespace make_namespace(std::string iri);
  HashMap<std::string, Namespace> namespaces_;
  HashMap<std::string, std::size_t> prefix_order_;
  Prefixes prefixes_;
  std::deque<Level> levels_;  // by depth; a deque keeps references stable as it grows
  TermSlot datatype_;
  std::optional<TermSlot> graph_;
  bool in_graph_ = false;
  std::string iri_scratch_;
  std::string resolve_scratch_;
  std::string string_scratch_;
  std::string fresh_prefix_;
  std::uint64_t fresh_counter_ = 0;
};

// Reads a Turtle, TriG or N3 document.
std::expected<Prefixes, ParseError> read_turtle(std::string_view text, TurtleDialect dialect,
                                                const ReaderOptions& options, QuadSink& sink);

}  // namespace rdf
