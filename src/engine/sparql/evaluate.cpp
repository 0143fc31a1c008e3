// Evaluation of a lowered SPARQL-based constraint for one focus node: its solutions become
// result rows, without duplicates, with their messages filled in.
#include <variant>

#include "engine/pattern/text_replace.hpp"
#include "engine/sparql/sparql_constraint.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::sparql {

namespace {

// The values of the key variables of one solution, unbound ones included as absent, so that two
// solutions have equal keys exactly when they bind the same key variables to the same terms.
struct RowKey {
  // Unbound values are kept as nullopt.
  std::vector<std::optional<rdf::TermView>> values;

  friend bool operator==(const RowKey&, const RowKey&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const RowKey& key) {
    for (const std::optional<rdf::TermView>& value : key.values) {
      // Absent values hash a false marker and present ones a true marker before the term, so an
      // unbound column never hashes like a bound one. The size at the end separates keys of
      // different lengths.
      h = value ? H::combine(std::move(h), true, *value) : H::combine(std::move(h), false);
    }
    return H::combine(std::move(h), key.values.size());
  }
};

// A ?failure counts only when bound to the term "true"^^xsd:boolean; an unbound value counts as
// false.
bool is_true(std::optional<rdf::TermView> value) {
  return value && *value == rdf::TermView::typed("true", rdf::vocab::kXsdBoolean);
}

// Copies a column's term out of the solution, or gives nullopt when the variable is not projected
// or is unbound in this solution.
std::optional<rdf::Term> owned(const query::Solution& solution, std::optional<std::size_t> column) {
  if (!column || !solution.values[*column]) return std::nullopt;
  return rdf::Term(*solution.values[*column]);
}

// Fills the placeholders {?name} and {$name} of the row's key variables, one after another on the
// text as it stands; a term stands as its bare text.
std::string instantiate(std::string text, const SolutionLayout& layout,
                        const query::Solution& solution) {
  // A text without a brace holds no placeholder, so it is returned without a pass per key.
  if (text.find('{') == std::string::npos) return text;
  for (const SolutionLayout::KeyColumn& key : layout.key) {
    const std::optional<rdf::TermView>& value = solution.values[key.column];
    // An unbound key variable leaves its placeholders in the text as written.
    if (!value) continue;
    // Replacements run in key order on the already-replaced text. So with ?a bound to "{?b}" and
    // ?b to "x", the text "{?a}" first becomes "{?b}" and then "x", because b sorts after a.
    replace_all(text, key.question_placeholder, value->value);
    replace_all(text, key.dollar_placeholder, value->value);
  }
  return text;
}

// Turns the solutions of one evaluate call into rows. It is built per call, so duplicates are
// dropped only within one focus node's run.
class RowBuilder {
 public:
  RowBuilder(const SparqlConstraint& constraint, rdf::TermView focus,
             std::span<const rdf::Term> shape_messages)
      : constraint_(constraint), focus_(focus), shape_messages_(shape_messages) {}

  Result<std::optional<SparqlRow>> row(const query::Solution& solution) {
    const SolutionLayout& layout = constraint_.layout;
    // A width other than the lowered projection's would make the layout's column indexes point at
    // wrong or missing values.
    if (solution.values.size() != layout.width) {
      return fail(Error::runtime("SPARQL constraint solutions do not match their projection"));
    }
    // A true ?failure aborts the whole evaluation before deduplication, and any rows built so far
    // are discarded.
    if (layout.failure_column && is_true(solution.values[*layout.failure_column])) {
      return fail(Error::validation_failure(
          "SPARQL constraint " + rdf::to_ntriples(constraint_.node) + " returned ?failure=true"));
    }
    RowKey key;
    key.values.reserve(layout.key.size());
    for (const auto& column : layout.key) key.values.push_back(solution.values[column.column]);
    // Deduplication goes by key variables only, so solutions that differ just in currentShape or
    // shapesGraph merge. The first one in solution order keeps its row.
    if (!seen_.insert(std::move(key)).second) return std::nullopt;
    // The row's this node falls back to the focus node when the query leaves ?this unprojected or
    // unbound.
    SparqlRow row{layout.this_column && solution.values[*layout.this_column]
                      ? rdf::Term(*solution.values[*layout.this_column])
                      : rdf::Term(focus_),
                  owned(solution, layout.value_column),
                  owned(solution, layout.path_column),
                  {}};
    auto messages = VB_TRY(this->messages(solution));
    row.messages = std::move(messages);
    return row;
  }

 private:
  // The shape's messages, then the constraint's, each instantiated once; equal texts merge.
  Result<std::vector<rdf::Term>> messages(const query::Solution& solution) const {
    std::vector<rdf::Term> out;
    rdf::HashSet<std::string> texts;
    // Shape messages come first, so a constraint message that instantiates to the same text as a
    // shape message is the one dropped.
    for (auto templates : {shape_messages_, std::span<const rdf::Term>(constraint_.messages)}) {
      for (const rdf::Term& message : templates) {
        // lower_validator rejects non-literal constraint messages, so reaching this is treated as
        // an internal error rather than invalid input.
        if (!message.is_literal()) {
          return fail(Error::runtime(
              "internal error: entered unreachable code: Messages are checked at compile time"));
        }
        std::string text = instantiate(message.value(), constraint_.layout, solution);
        // Only the lexical text of the template survives into the simple literal that is pushed.
        if (texts.insert(text).second) out.push_back(rdf::Term::literal(std::move(text)));
      }
    }
    return out;
  }

  const SparqlConstraint& constraint_;
  rdf::TermView focus_;
  std::span<const rdf::Term> shape_messages_;
  // Views into the run's solutions, which live until the evaluation ends.
  rdf::HashSet<RowKey> seen_;
};

}  // namespace

Result<std::vector<SparqlRow>> SparqlConstraint::evaluate(const SparqlRunData& run,
                                                          rdf::TermView shape, rdf::TermView focus,
                                                          std::span<const rdf::Term> shape_messages,
                                                          std::optional<rdf::TermView> value,
                                                          const Bindings* data_bindings) const {
  // A deactivated constraint yields no rows without running its query.
  if (deactivated) return std::vector<SparqlRow>{};
  // Only a constraint whose query reads ?shapesGraph needs the copy with the shapes graph. A null
  // pointer there means the run did not build it.
  const rdf::Dataset* dataset = uses_shapes_graph ? run.data_with_shapes : &run.data;
  if (dataset == nullptr) {
    return fail(Error::runtime("internal error: the run's data lacks the shapes graph"));
  }
  NativeBound bound = query.prepare(run.functions, *dataset, run.matching);
  // Because a later bind of the same variable wins, the parameter bindings override these three,
  // and ?value, bound last, overrides any parameter of that name.
  bound.bind({"this"}, rdf::Term(focus));
  bound.bind({"currentShape"}, rdf::Term(shape));
  bound.bind({"shapesGraph"}, run.shapes_graph);
  // When given, data_bindings replaces the constraint's own bindings entirely rather than adding
  // to them.
  for (const auto& [name, term] : data_bindings ? *data_bindings : bindings) {
    bound.bind(name, term);
  }
  if (value) bound.bind({"value"}, rdf::Term(*value));
  auto results = VB_TRY(std::move(bound).execute());
  // Lowering always produces a SELECT, so any other result form is reported as a runtime error.
  auto* solutions = std::get_if<query::Solutions>(&results);
  if (solutions == nullptr) return fail(Error::runtime("Expected SPARQL SELECT solutions"));
  std::vector<SparqlRow> rows;
  RowBuilder builder(*this, focus, shape_messages);
  while (auto item = solutions->next()) {
    // A failed solution ends the evaluation with a query error, discarding the rows built before
    // it.
    if (!*item) return fail(Error::query(std::move(item->error())));
    auto row = VB_TRY(builder.row(**item));
    // A nullopt row is a duplicate and is skipped.
    if (row) rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace engine::sparql
