/*
 * Turns RDF text into a dataset: the reader pushes each quad into DatasetSink, which copies its
 * terms into a batch buffer, interns a batch's terms together when it fills, and records the
 * resulting id quads; finish flushes the last batch and bulk-inserts every quad. parse_with_graphs
 * drives this after reader_options validates the base, then freezes the dataset's terms; the three
 * entry points only fix its flags.
 */
#include "engine/graph/parse.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/iri.hpp"
#include "rdf/term_too_large.hpp"
#include "rdf/try.hpp"

namespace engine::graph {

namespace {

// Collects quads in batches whose terms the dictionary interns together, and inserts every
// quad in one bulk load at the end.
class DatasetSink final : public rdf::QuadSink {
 public:
  DatasetSink(rdf::Dataset& dataset, bool snapshot) : dataset_(dataset), snapshot_(snapshot) {}

  void on_quad(const rdf::QuadView& quad) override {
    // The snapshot rewrite happens before copying, so the stored terms are the rewritten ones.
    const rdf::QuadView q = snapshot_ ? store_quad(quad) : quad;
    // Predicate and object are always copied; only subject and graph get the repeat shortcut.
    batch_.push_back({subject_.slot(q.subject, *this), add(q.predicate), add(q.object),
                      q.graph ? graph_.slot(*q.graph, *this) : kDefaultGraphSlot});
    // A batch holds at most 1024 quads and each quad adds at most four terms, so at most 4096 slot
    // indices, far below the marker values.
    if (batch_.size() == kBatchQuads || text_.size() >= kBatchText) flush();
  }

  void finish() {
    // flush must run first so the last partial batch reaches pending_ before the single bulk
    // insert.
    flush();
    dataset_.insert_all(pending_);
  }

 private:
  static constexpr std::size_t kBatchQuads = 1024;
  // Long literals end a batch early, so the copies stay small.
  static constexpr std::size_t kBatchText = std::size_t{1} << 20;
  // Both markers sit at the top of the uint32 range, which no term index within a batch can reach.
  static constexpr std::uint32_t kDefaultGraphSlot = ~std::uint32_t{0};
  static constexpr std::uint32_t kRepeatSlot = kDefaultGraphSlot - 1;

  // A term copied into the batch's text, by offsets: the reader's views end with the call.
  struct CopiedTerm {
    rdf::TermKind kind;
    std::size_t value, value_size, datatype, datatype_size, language, language_size;
  };

  // Documents state many triples of one subject (and graph) in a row; a term equal to the last
  // one in its position takes its id without a lookup.
  struct LastTerm {
    rdf::Term term;
    bool known = false;
    rdf::TermId id = 0;
    std::uint32_t slot(const rdf::TermView& view, DatasetSink& sink) {
      // A repeat adds no term to the batch; its slot resolves to the id cached from the last
      // non-repeat, even one interned in an earlier batch, since id survives flush.
      if (known && term.view() == view) return kRepeatSlot;
      term = rdf::Term(view);
      known = true;
      return sink.add(view);
    }
    rdf::TermId resolve(std::uint32_t slot, const std::vector<rdf::TermId>& ids) {
      // Resolving in batch order is what makes this right: a new term sets id, and later repeats
      // in the batch reuse it.
      if (slot != kRepeatSlot) id = ids[slot];
      return id;
    }
  };

  // Returns an offset, not a pointer, because later appends may reallocate text_.
  std::size_t copy(std::string_view text) {
    const std::size_t at = text_.size();
    text_.append(text);
    return at;
  }

  std::uint32_t add(const rdf::TermView& term) {
    // Refused before it is copied: such a term would be refused when interned.
    rdf::check_term_size(term.value, term.language);
    terms_.push_back({term.kind, copy(term.value), term.value.size(), copy(term.datatype),
                      term.datatype.size(), copy(term.language), term.language.size()});
    return static_cast<std::uint32_t>(terms_.size() - 1);
  }

  void flush() {
    views_.clear();
    for (const CopiedTerm& t : terms_) {
      // Views are built only here, after every copy of the batch, so none points into a buffer
      // that has since moved.
      views_.push_back({t.kind,
                        {text_.data() + t.value, t.value_size},
                        {text_.data() + t.datatype, t.datatype_size},
                        {text_.data() + t.language, t.language_size}});
    }
    ids_.resize(views_.size());
    // ids_[i] receives the id of views_[i], which is slot i as handed out by add.
    dataset_.intern_all(views_, ids_);
    for (const auto& [s, p, o, g] : batch_) {
      pending_.push_back({subject_.resolve(s, ids_), ids_[p], ids_[o],
                          g == kDefaultGraphSlot ? rdf::kDefaultGraph : graph_.resolve(g, ids_)});
    }
    batch_.clear();
    terms_.clear();
    // Clearing is possible now because only ids outlive the batch, in pending_ and the LastTerm
    // caches.
    text_.clear();
  }

  rdf::Dataset& dataset_;
  bool snapshot_;
  std::vector<std::array<std::uint32_t, 4>> batch_;
  std::vector<CopiedTerm> terms_;
  std::string text_;
  std::vector<rdf::TermView> views_;
  std::vector<rdf::TermId> ids_;
  std::vector<rdf::QuadIds> pending_;
  LastTerm subject_, graph_;
};

}  // namespace

std::expected<rdf::ReaderOptions, std::string> reader_options(rdf::Syntax syntax,
                                                              std::optional<std::string_view> base,
                                                              bool keep_named_graphs) {
  rdf::ReaderOptions options;
  options.keep_named_graphs = keep_named_graphs;
  // For a syntax without base resolution the base is dropped without being checked.
  if (base && rdf::uses_base(syntax)) {
    VB_TRY(rdf::parse_iri(*base));
    options.base = base;
  }
  return options;
}

Result<rdf::Dataset> parse_with_graphs(std::string_view source, rdf::Syntax syntax,
                                       std::optional<std::string_view> base, bool keep_named_graphs,
                                       bool snapshot) {
  auto options = reader_options(syntax, base, keep_named_graphs);
  // The IRI parser's message is kept inside the error.
  if (!options) return fail(Error::invalid("Invalid base IRI: " + options.error()));
  rdf::Dataset dataset;
  DatasetSink sink(dataset, snapshot);
  if (auto read = rdf::read_rdf(source, syntax, *options, sink); !read) {
    // On a read error the sink is never finished, so the quads read so far are never inserted.
    return fail(Error::invalid("RDF parse error: " + read.error().message));
  }
  sink.finish();
  // Terms are frozen only after finish, when no more interning happens.
  dataset.freeze_terms();
  return dataset;
}

Result<rdf::Dataset> parse(std::string_view source, rdf::Syntax syntax,
                           std::optional<std::string_view> base) {
  return parse_with_graphs(source, syntax, base, false, false);
}

Result<rdf::Dataset> parse_dataset(std::string_view source, rdf::Syntax syntax,
                                   std::optional<std::string_view> base) {
  return parse_with_graphs(source, syntax, base, true, false);
}

Result<rdf::Dataset> parse_store_snapshot(std::string_view source) {
  return parse_with_graphs(source, rdf::Syntax::NQuads, std::nullopt, true, true);
}

rdf::QuadView store_quad(const rdf::QuadView& quad) {
  rdf::QuadView q = quad;
  // Only the object changes: a simple literal such as "a" becomes "a"^^xsd:string, while tagged or
  // typed literals and all other positions pass unchanged.
  if (q.object.is_simple_literal()) q.object.datatype = rdf::kXsdString;
  return q;
}

}  // namespace engine::graph
