#include "engine/graph/parse.hpp"

#include <vector>

#include "rdf/iri.hpp"
#include "rdf/try.hpp"

namespace engine::graph {

namespace {

// Interns quads as they arrive and inserts them in one bulk load at the end.
class DatasetSink final : public rdf::QuadSink {
 public:
  DatasetSink(rdf::Dataset& dataset, bool snapshot) : dataset_(dataset), snapshot_(snapshot) {}

  void on_quad(const rdf::QuadView& quad) override {
    const rdf::QuadView q = snapshot_ ? store_quad(quad) : quad;
    pending_.push_back({subject_.intern(dataset_, q.subject), dataset_.intern(q.predicate),
                        dataset_.intern(q.object),
                        q.graph ? graph_.intern(dataset_, *q.graph) : rdf::kDefaultGraph});
  }

  void finish() { dataset_.insert_all(pending_); }

 private:
  // Documents state many triples of one subject (and graph) in a row; remembering the last one
  // spares most of their dictionary lookups.
  struct LastTerm {
    rdf::Term term;
    rdf::TermId id = rdf::kAny;
    rdf::TermId intern(rdf::Dataset& dataset, const rdf::TermView& view) {
      if (id == rdf::kAny || term.view() != view) {
        id = dataset.intern(view);
        term = rdf::Term(view);
      }
      return id;
    }
  };

  rdf::Dataset& dataset_;
  bool snapshot_;
  std::vector<rdf::QuadIds> pending_;
  LastTerm subject_, graph_;
};

}  // namespace

std::expected<rdf::ReaderOptions, std::string> reader_options(rdf::Syntax syntax,
                                                              std::optional<std::string_view> base,
                                                              bool keep_named_graphs) {
  rdf::ReaderOptions options;
  options.keep_named_graphs = keep_named_graphs;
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
  if (!options) return fail(Error::invalid("Invalid base IRI: " + options.error()));
  rdf::Dataset dataset;
  DatasetSink sink(dataset, snapshot);
  if (auto read = rdf::read_rdf(source, syntax, *options, sink); !read) {
    return fail(Error::invalid("RDF parse error: " + read.error().message));
  }
  sink.finish();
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
  if (q.object.is_simple_literal()) q.object.datatype = rdf::kXsdString;
  return q;
}

}  // namespace engine::graph
